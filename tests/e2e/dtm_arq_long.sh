# AAA links with BBB on a clean channel (20 dB) and types a 479-character
# DTM with acknowledgement: it goes in several segments, each answered at
# once. BBB prints it once; AAA reports it sent once, with no NO HANDSHAKE
# retry on the way.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"
e2e_since A
e2e_since B
# 8 lines of 54 characters and a last one of 38, each with its line end: 479.
lines=()
for i in 1 2 3 4 5 6 7 8; do lines+=("LINE $i OF THE TEXT THE QUICK BROWN FOX JUMPS OVER LAZY"); done
lines+=("LAST LINE OF THE DTM ARQ TEXT 01234567")
total=0
for l in "${lines[@]}"; do total=$((total + ${#l} + 1)); done
[ "$total" = 479 ] || e2e_fail "the text is $total characters, not 479"
e2e_send A 'SET DTM MODE ARQ'
e2e_send A 'DTM'
for l in "${lines[@]}"; do e2e_send A "$l"; done
e2e_send A '.'
t0=$(e2e_now)
e2e_wait A "$(e2e_event 'MSG SENT' BBB)|DTM FAIL" 180 || e2e_fail "AAA's DTM ended neither way"
[ "$(e2e_count A "$(e2e_event 'MSG SENT' BBB)")" = 1 ] || e2e_fail "AAA did not send the DTM"
e2e_log "the DTM went in $(awk -v a="$t0" -v b="$(e2e_now)" 'BEGIN { printf "%.0f", b - a }') s"
e2e_sleep 3
[ "$(e2e_count A 'NO HANDSHAKE')" = 0 ] || e2e_fail "AAA missed $(e2e_count A 'NO HANDSHAKE') handshakes"
[ "$(e2e_count B 'NO HANDSHAKE')" = 0 ] || e2e_fail "BBB missed $(e2e_count B 'NO HANDSHAKE') handshakes"
# BBB has the whole text, once: every line, the first and last as sent.
out=$(e2e_output B | tr -d '\r')
for l in "${lines[@]}"; do
  [ "$(printf '%s\n' "$out" | grep -c -F -- "$l")" = 1 ] || e2e_fail "BBB did not print once: $l"
done
[ "$(e2e_count A 'DTM FAIL')" = 0 ] || e2e_fail "AAA reported a DTM failure"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
