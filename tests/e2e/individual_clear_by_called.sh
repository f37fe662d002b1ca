# AAA calls BBB: both print the LINKED line within the call's reply window; then BBB, the
# called station, clears the link and both print CLEARED.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

t0=$SECONDS
e2e_send A 'CALL BBB'
e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "AAA did not link with BBB"
# BBB links on the acknowledgement that follows AAA's link at once.
e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not link with AAA"
e2e_log "linked on both sides $((SECONDS - t0)) s after the call"
# The response started within TWRT (3.093 s without reply times) of the call's end.
call_end=$(e2e_keyed A | awk 'NR == 1 { print $2 }')
resp_start=$(e2e_keyed B | awk 'NR == 1 { print $1 }')
[ -n "$call_end" ] && [ -n "$resp_start" ] || e2e_fail "no call or response on the air"
awk -v a="$call_end" -v b="$resp_start" 'BEGIN { exit !(b > a && b - a < 3.093) }' ||
  e2e_fail "response at $resp_start s, call ended at $call_end s: not within TWRT"

e2e_send B 'CLEAR AAA'
e2e_wait B "$(e2e_event CLEARED AAA)" 20 || e2e_fail "BBB did not clear"
e2e_wait A "$(e2e_event CLEARED BBB)" 10 || e2e_fail "AAA did not see the clear"
[ "$(e2e_count A 'FAILED')" = 0 ] || e2e_fail "AAA printed FAILED"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
