# AAA calls BBB: both print the LINKED line within the call's reply window; then BBB, the
# called station, clears the link and both print CLEARED.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

e2e_individual_link

e2e_send B 'CLEAR AAA'
e2e_wait B "$(e2e_event CLEARED AAA)" 20 || e2e_fail "BBB did not clear"
e2e_wait A "$(e2e_event CLEARED BBB)" 10 || e2e_fail "AAA did not see the clear"
[ "$(e2e_count A 'FAILED')" = 0 ] || e2e_fail "AAA printed FAILED"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
