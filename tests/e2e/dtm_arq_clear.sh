# AAA links with BBB on a clean channel (20 dB), sends a short DTM with
# acknowledgement and, as soon as it reports the DTM sent, clears the link:
# both stations print CLEARED, and AAA's next call links again.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000' 'SET DTM MODE ARQ'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"
e2e_since A
e2e_since B
e2e_send A 'DTM'
e2e_send A 'A SHORT DTM WITH ACKNOWLEDGEMENT'
e2e_send A '.'
e2e_wait B 'A SHORT DTM WITH ACKNOWLEDGEMENT' 40 || e2e_fail "BBB did not print the DTM"
e2e_wait A "$(e2e_event 'MSG SENT' BBB)" 30 || e2e_fail "AAA did not report the DTM sent"
e2e_send A 'CLEAR BBB'
e2e_wait A "$(e2e_event 'CLEARED' BBB)" 20 || e2e_fail "AAA did not clear the link"
e2e_wait B "$(e2e_event 'CLEARED' AAA)" 20 || e2e_fail "BBB did not clear the link"
e2e_sleep 2
e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link again after the clear"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
