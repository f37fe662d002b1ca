# AAA polls a station whose link quality has gone stale. With polling on and an
# LQA time-out of one minute, AAA links with BBB (its response measured on the
# channel), clears and scans; at the minute step the reading has expired and AAA,
# scanning, polls BBB on that channel: BBB answers the call, AAA prints POLLED,
# ends the exchange with THIS WAS (no link: CLEARED follows at once) and scans on.
# BBB answers the poll once and links with nobody.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000' 'SET LQA TIMEOUT 1' 'ENABLE POLL'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"
e2e_send A 'CLEAR BBB'
e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA did not clear"
e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the clear"
e2e_sleep 1
keyed=$(wc -l < "$E2E_KEYLOG")
for n in A B; do e2e_since $n; done
e2e_send A START
e2e_wait A "$(e2e_event POLLED BBB)" 90 || e2e_fail "AAA did not poll BBB"
e2e_wait A "$(e2e_event CLEARED BBB)" 10 || e2e_fail "AAA did not end the poll"
e2e_sleep 3
# The poll, its answer, AAA's closing frame.
order=$(tail -n +"$((keyed + 1))" "$E2E_KEYLOG" | awk '{ printf "%s", $1 }')
[ "$order" = 121 ] || e2e_fail "order on the air $order, not 121 (poll, answer, closing frame)"
[ "$(e2e_count A "$(e2e_event LINKED BBB)")" = 0 ] || e2e_fail "AAA linked on its poll"
[ "$(e2e_count B '\]\[(LINKED  |CLEARED |TIME OUT)\]')" = 0 ] || e2e_fail "BBB linked on the poll"
[ "$(e2e_count A 'FAILED')" = 0 ] || e2e_fail "AAA printed FAILED"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
