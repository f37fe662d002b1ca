# AAA sends a global allcall on its channel 1: it links at once without any
# response ("LINKED" with "@?@"); BBB and CCC, with allcalls enabled, link with AAA
# and send nothing.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ENABLE ALLCALL' 'ADD CHANNELS 7000000'
e2e_station C 'ADD OWN CCC' 'ENABLE ALLCALL' 'ADD CHANNELS 7000000'
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A 'GLOBAL ALLCALL 1'
e2e_wait A "$(e2e_event LINKED '@?@')" 30 || e2e_fail "AAA did not link on its allcall"
for n in B C; do
  e2e_wait $n "$(e2e_event LINKED AAA)" 15 || e2e_fail "station $n did not link with AAA"
done
e2e_log "allcall linked on all three stations $(e2e_since_s "$t0") s after it was sent"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
[ "$(e2e_keyed A | wc -l)" = 1 ] || e2e_fail "AAA sent $(e2e_keyed A | wc -l) transmissions, not 1"
[ -z "$(e2e_keyed B)$(e2e_keyed C)" ] || e2e_fail "an allcall was answered"

for n in A B C; do e2e_stop $n || e2e_fail "station $n exit status $?"; done
e2e_log PASS
