# AAA sends selective anycalls on its channel 1: first to the stations ending in B
# (@@B), then to those ending in CC (@CC). The station that matches and answers
# anycalls (BBB, then CCC) answers in a slot of its own choosing within the
# anycall's wait; AAA prints LINKED with it and acknowledges, and it links with
# AAA. The others stay silent: CCC and DDB do not answer @@B (CCC does not end in
# B, DDB answers no anycalls), BBB and DDB do not answer @CC. The anycall's wait is
# fixed at some 44 s, so each round takes about a minute of the stations' time.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ENABLE ANYCALL' 'ADD CHANNELS 7000000'
e2e_station C 'ADD OWN CCC' 'ENABLE ANYCALL' 'ADD CHANNELS 7000000'
e2e_station D 'ADD OWN DDB' 'DISABLE ANYCALL' 'ADD CHANNELS 7000000'
e2e_start --snr 20

# round CHARS TARGET STATION ADDRESS: AAA's selective anycall to TARGET, answered
# by STATION (ADDRESS) alone.
round() {
  local chars=$1 target=$2 who=$3 addr=$4 t0 n before
  for n in A B C D; do e2e_since $n; done
  before=$(wc -l < "$E2E_KEYLOG")
  t0=$(e2e_now)
  e2e_send A "SELECTIVE ANYCALL $chars 1"
  e2e_wait A "$(e2e_event CALLING "$target")" 5 || e2e_fail "AAA did not call $target"
  e2e_wait A "$(e2e_event LINKED "$addr")" 60 || e2e_fail "AAA heard no answer from $addr to $target"
  e2e_wait "$who" "$(e2e_event LINKED AAA)" 70 || e2e_fail "$addr was not acknowledged"
  e2e_log "$target linked with $addr $(e2e_since_s "$t0") s after it was sent"
  e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
  # The call, the one answer, the acknowledgement.
  order=$(tail -n +"$((before + 1))" "$E2E_KEYLOG" | sort -k2,2n | awk '{ printf "%s", $1 }')
  [ "$order" = "1$(e2e_index "$who")1" ] || e2e_fail "order on the air $order for $target"
  for n in A B C D; do
    [ "$n" = A ] || [ "$n" = "$who" ] || [ "$(e2e_count $n '\]\[LINKED  \]')" = 0 ] ||
      e2e_fail "station $n linked on $target"
  done
  [ "$(e2e_count A '\]\[LINKED  \]')" = 1 ] || e2e_fail "AAA linked with more than $addr"
  for n in A B C D; do e2e_send $n KILL; done
  e2e_sleep 2
}

round B '@@B' B BBB
# DDB heard the call as one between others.
e2e_wait D '^\[[0-9:]{8}\]\[[^]]*\]\[TO \]\[@@B            \]\[TIS\]\[AAA            \]' 1 ||
  e2e_fail "DDB did not show the anycall as a call between others"
round CC '@CC' C CCC

for n in A B C D; do e2e_stop $n || e2e_fail "station $n exit status $?"; done
e2e_log PASS
