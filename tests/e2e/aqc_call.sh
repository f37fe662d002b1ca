# Both stations with AQC-ALE enabled. AAA calls BBB: the call, BBB's response and
# AAA's acknowledgement go in AQC-ALE form, and both print AQC LINKED and are in
# LINKED IDLE; neither reads a frame as a sounding or fails. On the link AAA sends
# an AMD and BBB one back (linked frames: THRU pair with the AMD words); each end
# prints the other's text with its CRC mark, and neither waits for an answer it
# did not ask for. AAA then clears: its terminate frame (THIS WAS over THRU, not
# inlink, DIRECTED LINK TERMINATE) clears BBB too, each printing CLEARED once. Last
# AAA calls again with an AMD, which BBB prints once the link is up.
set -u
. "$(dirname "$0")/lib.sh"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
"$CONFIG_SET" "$E2E_DIR/A" AqcEnabled=1 || e2e_fail "config_set A"
"$CONFIG_SET" "$E2E_DIR/B" AqcEnabled=1 || e2e_fail "config_set B"
e2e_start --snr 10 --seed 5

# ERE of an AQC-ALE event line: "[time][channel][TAG][ADDRESS]", the address in 6.
aqc_event() {
  local addr
  addr=$(printf '%-6s' "$2")
  printf '^\\[[0-9]{2}:[0-9]{2}:[0-9]{2}\\]\\[[^]]*\\]\\[%s\\]\\[%s\\]' "$1" "$addr"
}
linked_status='^\[FRQ [0-9]+ [A-Z]+\]\[LINKED +\]'

e2e_send A 'CALL BBB'
e2e_wait A "$(aqc_event 'AQC LINKED  ' BBB) *$" 30 || e2e_fail "AAA did not link with BBB"
e2e_wait B "$(aqc_event 'AQC LINKED  ' AAA) *$" 10 || e2e_fail "BBB did not link with AAA"
# AAA links on BBB's response and then sends the acknowledgement, on which BBB links;
# AAA is in LINKED IDLE once its acknowledgement has left the air.
e2e_sleep 1
e2e_since A
e2e_send A 'STATUS'
e2e_send B 'STATUS'
e2e_wait A "$linked_status" 5 || e2e_fail "AAA is not in LINKED IDLE"
e2e_wait B "$linked_status" 5 || e2e_fail "BBB is not in LINKED IDLE"
for s in A B; do
  [ "$(e2e_count "$s" 'FAILED|\[SND\]|\[AQC SND\]|\]\[LINKED  \]\[')" = 0 ] ||
    e2e_fail "station $s printed a failure, a sounding or a 2G link line"
done

e2e_since A
e2e_since B
e2e_send A 'AMD BBB "HELLO THERE"'
e2e_wait B "$(aqc_event AMD AAA)\\[HELLO THERE *\\]\\[CRC OK\\]" 20 || e2e_fail "BBB did not print AAA's AMD"
e2e_sleep 6
e2e_send B 'AMD AAA "FINE"'
e2e_wait A "$(aqc_event AMD BBB)\\[FINE *\\]\\[CRC OK\\]" 20 || e2e_fail "AAA did not print BBB's AMD"
e2e_sleep 6
for s in A B; do
  [ "$(e2e_count "$s" 'NO HANDSHAKE RECEIVED')" = 0 ] || e2e_fail "station $s waited for an answer not asked for"
done
e2e_send A 'STATUS'
e2e_send B 'STATUS'
e2e_wait A "$linked_status" 5 || e2e_fail "AAA left LINKED IDLE after the AMDs"
e2e_wait B "$linked_status" 5 || e2e_fail "BBB left LINKED IDLE after the AMDs"

e2e_since A
e2e_since B
e2e_send A 'CLEAR BBB'
e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA did not clear"
e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the clear"
e2e_sleep 3
[ "$(e2e_count B 'CLEARED')" = 1 ] || e2e_fail "BBB printed CLEARED $(e2e_count B 'CLEARED') times"
e2e_send A 'STATUS'
e2e_send B 'STATUS'
e2e_wait A '^\[FRQ [0-9]+ [A-Z]+\]\[STOPPED +\]' 5 || e2e_fail "AAA did not go back to SCANNING STOPPED"
e2e_wait B '^\[FRQ [0-9]+ [A-Z]+\]\[STOPPED +\]' 5 || e2e_fail "BBB did not go back to SCANNING STOPPED"

# A call with an AMD (typed while not linked): the AQC-ALE acknowledgement has no
# room for it, so it goes in the first frame on the new link; BBB prints it.
e2e_since A
e2e_since B
e2e_send A 'AMD BBB "ON THE CALL"'
e2e_wait A "$(aqc_event 'AQC LINKED  ' BBB) *$" 30 || e2e_fail "AAA did not link with BBB again"
e2e_wait B "$(aqc_event 'AQC LINKED  ' AAA) *$" 10 || e2e_fail "BBB did not link with AAA again"
e2e_wait B "$(aqc_event AMD AAA)\\[ON THE CALL *\\]\\[CRC OK\\]" 20 || e2e_fail "BBB did not print the call's AMD"

# An AMD on the link and a CLEAR typed while its frame is on the air: the clear
# goes once the frame has (it waited for the next exchange); and a frame on the
# link is no new link: LINKED.DAT ran once, for the call.
e2e_sleep 3
e2e_since B
e2e_send A 'AMD BBB "LAST WORDS"'
e2e_sleep 0.5
e2e_send A 'CLEAR BBB'
e2e_wait B "$(aqc_event AMD AAA)\\[LAST WORDS *\\]\\[CRC OK\\]" 20 || e2e_fail "BBB did not print the AMD before the clear"
e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA's clear typed after an AMD did not go"
e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the clear typed after an AMD"
[ "$(e2e_count A 'FILE NOT FOUND LINKED.DAT')" = 1 ] ||
  e2e_fail "AAA ran LINKED.DAT $(e2e_count A 'FILE NOT FOUND LINKED.DAT') times for one link"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
