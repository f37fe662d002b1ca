# AAA, scanning three channels, calls CCC, a station of its address book that is not
# on the air: the call is
# tried once on each of AAA's three channels and then fails with FAILED. BBB, also
# listening, never answers a call that is not for it, and shows each call once.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD OTHER CCC' \
  'ADD CHANNELS 7000000' 'ADD CHANNELS 7100000' 'ADD CHANNELS 7200000' START
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A 'CALL CCC'
e2e_wait A "$(e2e_event FAILED CCC)" 60 || e2e_fail "the call to CCC did not fail"
e2e_log "FAILED $(e2e_since_s "$t0") s after the call"
[ "$(e2e_count A "$(e2e_event FAILED CCC)")" = 1 ] || e2e_fail "more than one FAILED line"
[ "$(e2e_count A 'LINKED')" = 0 ] || e2e_fail "AAA printed LINKED"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
calls=$(e2e_keyed A | wc -l)
[ "$calls" = 3 ] || e2e_fail "AAA called $calls times, not once per channel"
[ -z "$(e2e_keyed B)" ] || e2e_fail "BBB transmitted"
# BBB hears each of the three calls, each as one call line (the rest of a call found
# again after its early "not for me" is no call of its own).
heard=$(e2e_count B '\]\[TO \]\[CCC +\]\[TIS\]\[AAA +\]')
[ "$heard" = 3 ] || e2e_fail "BBB printed $heard call lines for the 3 calls to CCC"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
