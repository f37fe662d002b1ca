# AAA calls BBB and CCC as a group. The stations answer in their slots, the one
# listed last first (CCC, then BBB), without overlapping; AAA prints LINKED for each
# and sends one acknowledgement to both, on which each links with AAA. DDD, on the
# same channel, prints the call and the answers and sends nothing. AAA then clears
# the group: both stations print CLEARED.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD OTHER CCC' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_station C 'ADD OWN CCC' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_station D 'ADD OWN DDD' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A 'CALL BBB CCC'
e2e_wait A "$(e2e_event LINKED BBB)" 40 || e2e_fail "AAA did not hear BBB answer"
[ "$(e2e_count A "$(e2e_event LINKED CCC)")" = 1 ] || e2e_fail "AAA did not hear CCC answer before BBB"
for n in B C; do
  e2e_wait $n "$(e2e_event LINKED AAA)" 15 || e2e_fail "station $n was not acknowledged"
done
e2e_log "group linked $(e2e_since_s "$t0") s after the call"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
order=$(sort -k2,2n "$E2E_KEYLOG" | awk '{ printf "%s", $1 }')
[ "$order" = 1321 ] || e2e_fail "order on the air $order, not 1321 (call, CCC, BBB, ack)"
sort -k2,2n "$E2E_KEYLOG" | awk 'NR > 1 && $2 <= end { bad = 1 } { end = $3 } END { exit bad }' ||
  e2e_fail "transmissions overlap"
# The station not called: the call, both answers and the acknowledgement as call
# lines, no link.
call_line() { printf '^\\[[0-9:]{8}\\]\\[[^]]*\\]\\[TO \\]\\[%-15s\\]\\[TIS\\]\\[%-15s\\]\\[AL0\\] BER [0-9]+ SN [0-9]+ *$' "$1" "$2"; }
e2e_wait D "$(call_line 'BBB CCC' AAA)" 1 || e2e_fail "DDD did not print the group call"
for s in BBB CCC; do
  e2e_wait D "$(call_line AAA $s)" 1 || e2e_fail "DDD did not print $s's answer"
done
e2e_wait D "$(call_line 'CCC BBB' AAA)" 1 || e2e_fail "DDD did not print the acknowledgement"
[ "$(e2e_count D '\]\[LINKED  \]')" = 0 ] || e2e_fail "DDD linked"

e2e_send A 'CLEAR BBB CCC'
e2e_wait A "$(e2e_event CLEARED 'BBB CCC')" 20 || e2e_fail "AAA did not clear the group"
for n in B C; do
  e2e_wait $n "$(e2e_event CLEARED AAA)" 10 || e2e_fail "station $n did not see the clear"
done
[ -z "$(e2e_keyed D)" ] || e2e_fail "DDD transmitted"

for n in A B C D; do e2e_stop $n || e2e_fail "station $n exit status $?"; done
e2e_log PASS
