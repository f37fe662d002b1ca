# AAA, scanning its one channel, sounds it every minute: first a THIS IS sounding,
# then, after SET SOUNDING TWS, a THIS WAS sounding. BBB, listening on the channel,
# prints each as a sounding line of its kind with AAA's address and answers
# neither.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD CHANNELS 7000000' 'SET SOUNDING 1' 'ENABLE IS' 'START'
e2e_station B 'ADD OWN BBB' 'ADD CHANNELS 7000000'
e2e_start --snr 20

sounding() { printf '^\\[[0-9:]{8}\\]\\[[^]]*\\]\\[SND\\]\\[               \\]\\[%s\\]\\[AAA            \\]\\[AL0\\] BER [0-9]+ SN [0-9]{2}$' "$1"; }
e2e_wait B "$(sounding TIS)" 90 || e2e_fail "BBB heard no THIS IS sounding"
e2e_send A 'SET SOUNDING TWS'
e2e_wait B "$(sounding TWS)" 90 || e2e_fail "BBB heard no THIS WAS sounding"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
[ "$(e2e_count B "$(sounding TIS)")" = 1 ] || e2e_fail "BBB printed the THIS IS sounding $(e2e_count B "$(sounding TIS)") times"
[ "$(e2e_count B '\]\[(TO |LINKED  |AMD)\]')" = 0 ] || e2e_fail "BBB took a sounding for a call"
[ "$(e2e_keyed A | wc -l)" = 2 ] || e2e_fail "AAA sent $(e2e_keyed A | wc -l) transmissions, not 2"
[ -z "$(e2e_keyed B)" ] || e2e_fail "BBB answered a sounding"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
