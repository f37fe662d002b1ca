# AAA links with BBB through the channel at 15 dB and sends a 2 KB text over
# the FS-1052 data link on the 110A modem: BBB prints it once, whole; AAA
# reports the message confirmed; both print the data link's event lines.
set -u
. "$(dirname "$0")/lib.sh"
: "${DATALINK_SETUP:=$(dirname "$CHANSIM")/datalink_setup}"
[ -x "$DATALINK_SETUP" ] || e2e_fail "no set-up tool at $DATALINK_SETUP (build first, or set DATALINK_SETUP)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
# The 110A modem runs while linked and carries the FS-1052 data link
# ($E2E_DLP_OPTIONS may add settings, e.g. FS1052=... with the trace on).
for s in A B; do
  "$DATALINK_SETUP" "$E2E_DIR/$s" MODEM=LINKED MODE=FS1052 ${E2E_DLP_OPTIONS:-} > /dev/null || e2e_fail "cannot set up station $s"
done
e2e_start --snr 15

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"

# 2 KB: 32 lines of 63 characters and a line end, each line numbered.
lines=()
for i in $(seq -w 1 32); do
  lines+=("LINE $i THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789")
done
e2e_send A 'FS1052 ARQ BBB'
for l in "${lines[@]}"; do e2e_send A "$l"; done
e2e_send A '.'

# About a minute on a quiet channel; a series lost to a fade costs the sender
# a response timeout (48.8 s) and a second try.
e2e_wait A '\]\[FS-1052 Message Confirm ID [0-9]+ BBB\]' 240 || e2e_fail "AAA got no confirmation"
e2e_wait B 'LINE 32 THE QUICK' 10 || e2e_fail "BBB did not print the text"
e2e_wait B '\]\[FS-1052 Disconnect Indication AAA\]' 90 || e2e_fail "BBB printed no data link event line"
e2e_wait A '\]\[FS-1052 Disconnect Confirm BBB\]' 30 || e2e_fail "AAA printed no end of the data link"
for l in "${lines[@]}"; do
  [ "$(e2e_count B "^$l\$")" = 1 ] || e2e_fail "BBB did not print once: $l"
done

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
