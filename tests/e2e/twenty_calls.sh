# Twenty calls in a row at 10 dB: AAA calls BBB, both link, AAA clears and both see
# the link cleared, twenty times with no failure. The response starts within its
# window after every call.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 10

t0=$(e2e_now)
for k in $(seq 20); do
  e2e_since A
  e2e_since B
  e2e_send A 'CALL BBB'
  e2e_wait A "$(e2e_event LINKED BBB)|$(e2e_event FAILED BBB)" 60 || e2e_fail "call $k: AAA neither linked nor failed"
  [ "$(e2e_count A "$(e2e_event LINKED BBB)")" = 1 ] || e2e_fail "call $k: AAA did not link"
  e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "call $k: BBB did not link"
  e2e_send A 'CLEAR BBB'
  e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "call $k: AAA did not clear"
  e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "call $k: BBB did not see the clear"
  # Quiet for a moment before the next call, as an operator would be.
  e2e_sleep 2
done
e2e_log "20 calls linked and cleared in $(e2e_since_s "$t0") s"
[ "$(grep -c 'FAILED' "$E2E_DIR/A.log" "$E2E_DIR/B.log" | awk -F: '{ s += $2 } END { print s }')" = 0 ] ||
  e2e_fail "a station printed FAILED"

# Each call is answered within TWRT (3.093 s without reply times) of its end: the
# key log alternates AAA's call, BBB's response, AAA's acknowledgement, AAA's clear.
awk '
  $1 == 1 && want == "call" { end = $3; want = "response"; next }
  $1 == 2 && want == "response" {
    if (!($2 > end && $2 - end < 3.093)) { printf "response at %s s, call ended at %s s\n", $2, end; bad = 1 }
    want = "ack"; n++; next
  }
  $1 == 1 && want == "ack" { want = "clear"; next }
  $1 == 1 && want == "clear" { want = "call"; next }
  { printf "unexpected transmission: %s\n", $0; bad = 1 }
  END { if (n != 20) { printf "%d responses, not 20\n", n; bad = 1 } exit bad }
' want=call "$E2E_KEYLOG" || e2e_fail "the transmissions are not twenty calls, each answered in time"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
