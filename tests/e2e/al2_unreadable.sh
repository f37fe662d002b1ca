# A protected call cannot be read without the key. AAA (key in slot 2, level AL2)
# calls BBB, which has no protection, and CCC, which has protection with another
# key: neither answers, both calls fail. Then AAA calls BBB in clear and they link,
# so BBB would have read the first call had its words gone out in clear.
set -u
. "$(dirname "$0")/lib.sh"
: "${LP_KEYLOAD:=$(dirname "$CHANSIM")/lp_keyload}"
[ -x "$LP_KEYLOAD" ] || e2e_fail "no key loader at $LP_KEYLOAD (build first, or set LP_KEYLOAD)"
e2e_init --clock audio

e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD OTHER CCC' \
  'ADD CHANNELS 7000000 USB 7000000 USB 1 3 AAA 0 0 0 2 0 0' 'ENABLE LP'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_station C 'ADD OWN CCC' 'ADD OTHER AAA' \
  'ADD CHANNELS 7000000 USB 7000000 USB 1 3 CCC 0 0 0 2 0 0' 'ENABLE LP'
# The keys go in by standard input, as an operator's key file would.
printf '3A5F0C71E29B44\n' | "$LP_KEYLOAD" "$E2E_DIR/A" 2 AL2 > /dev/null || e2e_fail "key of AAA"
printf '3A5F0C71E29B45\n' | "$LP_KEYLOAD" "$E2E_DIR/C" 2 AL2 > /dev/null || e2e_fail "key of CCC"
e2e_start --snr 10

e2e_send A 'CALL BBB'
e2e_wait A "$(e2e_event FAILED BBB)" 60 || e2e_fail "AAA's protected call to BBB did not fail"
e2e_send A 'CALL CCC'
e2e_wait A "$(e2e_event FAILED CCC)" 60 || e2e_fail "AAA's protected call to CCC did not fail"

e2e_send A 'DISABLE LP'
e2e_call_and_link A BBB B AAA || e2e_fail "AAA's call to BBB in clear did not link on both sides"
[ "$(e2e_count B 'AAA')" = 1 ] || e2e_fail "BBB printed more than its link with AAA"
[ "$(e2e_count C 'AAA')" = 0 ] || e2e_fail "CCC read a call protected with another key"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_stop C || e2e_fail "CCC exit status $?"
e2e_log PASS
