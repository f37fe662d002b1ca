# AAA scans its one channel, sounds it every minute and follows calls between
# other stations. BBB calls CCC, a station not on the air, so that the call is on
# the air (57.6 to 63.8 s) when AAA's first minute step names the channel due. AAA
# keeps the sounding while it listens to the call and sends it once the channel is
# quiet again: BBB prints it well before the next minute's step, and it went after
# BBB's call, not over it.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD CHANNELS 7000000' 'SET SOUNDING 1' 'SET SOUNDING TWS' 'START'
e2e_station B 'ADD OWN BBB' 'ADD OTHER CCC' 'ADD CHANNELS 7000000'
"$(dirname "$CHANSIM")/config_set" "$E2E_DIR/A" ListenCalls=1
e2e_start --snr 20

e2e_sleep 54
e2e_send B 'CALL CCC'
sounding='^\[[0-9:]{8}\]\[[^]]*\]\[SND\]\[               \]\[TWS\]\[AAA            \]\[AL0\] BER [0-9]+ SN [0-9]{2}$'
e2e_wait B "$sounding" 30 || e2e_fail "BBB heard no sounding of AAA within 30 s of its call (by $(e2e_now) s)"
e2e_wait B '\]\[FAILED  \]\[CCC +\]' 10 || e2e_fail "BBB's call to CCC did not end"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
read -r call_start call_end < <(e2e_keyed B | head -1)
read -r sound_start _ < <(e2e_keyed A | head -1)
awk -v c="$call_start" 'BEGIN { exit !(c < 60 && c > 50) }' || e2e_fail "BBB's call went at $call_start s, not before AAA's minute step"
awk -v s="$sound_start" -v e="$call_end" 'BEGIN { exit !(s > e && s < 90) }' ||
  e2e_fail "AAA's sounding went at $sound_start s (BBB's call ended at $call_end s)"
[ "$(e2e_keyed A | wc -l)" = 1 ] || e2e_fail "AAA sent $(e2e_keyed A | wc -l) transmissions, not 1"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
