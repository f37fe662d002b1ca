# Linking protection on the air: AAA and BBB hold the same key (slot 2, level AL2)
# and link through the channel at 10 dB, then clear the link, all in protected
# words. Then AAA calls in clear: BBB, whose key slot serves AL2 only, does not
# take the unprotected caller. The key is listed masked and never printed.
set -u
. "$(dirname "$0")/lib.sh"
: "${LP_KEYLOAD:=$(dirname "$CHANSIM")/lp_keyload}"
[ -x "$LP_KEYLOAD" ] || e2e_fail "no key loader at $LP_KEYLOAD (build first, or set LP_KEYLOAD)"
e2e_init --clock audio

# Own address, other station, channel 1 at 7 MHz with key slot 2 (the 11th field).
keyed_station() {
  e2e_station "$1" "ADD OWN $2" "ADD OTHER $3" \
    "ADD CHANNELS 7000000 USB 7000000 USB 1 3 $2 0 0 0 2 0 0" 'ENABLE LP'
  # The key goes in by standard input, as an operator's key file would.
  printf '%s\n' "$key" | "$LP_KEYLOAD" "$E2E_DIR/$1" 2 AL2 > /dev/null ||
    e2e_fail "cannot load the key of $1"
}
key=3A5F0C71E29B44
keyed_station A AAA BBB
keyed_station B BBB AAA
e2e_start --snr 10

t0=$(e2e_now)
e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link under protection"
e2e_log "protected link up on both sides $(e2e_since_s "$t0") s after the call"

e2e_send A 'CLEAR BBB'
e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA did not clear"
e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the protected clear"

e2e_since B
e2e_send A 'DISABLE LP'
e2e_send A 'CALL BBB'
e2e_wait A "$(e2e_event FAILED BBB)" 60 || e2e_fail "AAA's clear call did not fail"
[ "$(e2e_count B 'AAA')" = 0 ] || e2e_fail "BBB took an unprotected caller"
[ "$(e2e_count A "$(e2e_event LINKED BBB)")" = 1 ] || e2e_fail "AAA linked again"

e2e_send A 'KEYS'
e2e_wait A '^02   \*{14} +AL2 *$' 10 || e2e_fail "AAA did not list key slot 2 masked, serving AL2"
grep -q "$key" "$E2E_DIR"/*.log "$E2E_DIR"/*.err && e2e_fail "a station printed its key"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
