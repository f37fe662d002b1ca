# AAA sends a global anycall on its channel 1; BBB, with anycalls enabled, answers
# in a slot of its own choosing within the anycall's wait. AAA prints LINKED with
# BBB and acknowledges; BBB links with AAA. The anycall's wait is fixed by the
# protocol at some 44 s, so this scenario takes about a minute.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ENABLE ANYCALL' 'ADD CHANNELS 7000000'
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A 'GLOBAL ANYCALL 1'
e2e_wait A "$(e2e_event LINKED BBB)" 60 || e2e_fail "AAA heard no answer to its anycall"
e2e_wait B "$(e2e_event LINKED AAA)" 70 || e2e_fail "BBB was not acknowledged"
e2e_log "anycall linked on both stations $(e2e_since_s "$t0") s after it was sent"
e2e_sleep 1
[ "$(e2e_keyed B | wc -l)" = 1 ] || e2e_fail "BBB sent $(e2e_keyed B | wc -l) transmissions, not 1"

for n in A B; do e2e_stop $n || e2e_fail "station $n exit status $?"; done
e2e_log PASS
