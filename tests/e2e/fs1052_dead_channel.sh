# AAA sends BBB a file over the FS-1052 data link and the channel fails while
# it goes (chansim hears nothing more): neither station is left silent. While
# AAA still tries, after a minute awaiting BBB its progress line says so;
# AAA ends with one failure line naming the file and the reason, no frame
# heard for so long; BBB, which had begun to receive it, ends with one too.
# The data link tries four times again here (enough for that minute) to
# keep the run short.
set -u
. "$(dirname "$0")/lib.sh"
: "${DATALINK_SETUP:=$(dirname "$CHANSIM")/datalink_setup}"
[ -x "$DATALINK_SETUP" ] || e2e_fail "no set-up tool at $DATALINK_SETUP (build first, or set DATALINK_SETUP)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
for s in A B; do
  "$DATALINK_SETUP" "$E2E_DIR/$s" MODEM=LINKED MODE=FS1052 FS1052=0,1,0,100,4,0,1,0,6,300,1200 > /dev/null ||
    e2e_fail "cannot set up station $s"
done
mkdir -p "$E2E_DIR/files"
for i in $(seq 1 150); do printf 'LINE %03d OF A FILE THAT WILL NOT GET THROUGH\n' "$i"; done > "$E2E_DIR/files/lost.txt"
e2e_start --snr 15

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"
e2e_send A "FTP FS1052 BBB $E2E_DIR/files/lost.txt"
e2e_wait B '\]\[REMOTE\]\[RECEIVING\] file lost\.txt from AAA, [0-9]+ bytes$' 90 ||
  e2e_fail "BBB did not begin to receive the file"
# From here on nothing gets through.
kill -USR1 "$E2E_CHANSIM_PID" || e2e_fail "cannot stop the channel"
e2e_log "channel dead"

e2e_wait A '\]\[LOCAL\]\[PROGRESS\] lost\.txt \(ID [0-9]+\) to BBB: [0-9]+ of [0-9]+ bytes sent \([0-9]+ %\), [0-9]+ confirmed, [0-9]+[SL], nothing heard from BBB for 1 min [0-9]+ s$' 240 ||
  e2e_fail "AAA did not say it has heard nothing from BBB for a minute"
e2e_wait A '\]\[LOCAL\]\[FAILED\] lost\.txt \(ID [0-9]+\) to BBB: (no frame received|rate floor reached, no frame received) for [0-9]+ (s|min [0-9]+ s) \([0-9]+ of [0-9]+ bytes confirmed\)$' 240 ||
  e2e_fail "AAA did not report the transfer failed with its reason"
e2e_wait B '\]\[REMOTE\]\[FAILED\] file lost\.txt from AAA: (no frame received for [0-9]+ (s|min [0-9]+ s)|link lost) \([0-9]+ of [0-9]+ bytes received\)$' 240 ||
  e2e_fail "BBB did not report the transfer failed with its reason"
e2e_sleep 2
[ "$(e2e_count A '\]\[LOCAL\]\[FAILED\] lost\.txt ')" = 1 ] || e2e_fail "AAA reported the failure more than once"
[ "$(e2e_count B '\]\[REMOTE\]\[FAILED\] file lost\.txt ')" = 1 ] || e2e_fail "BBB reported the failure more than once"
[ "$(e2e_count A '\]\[LOCAL\]\[CONFIRMED\]')" = 0 ] || e2e_fail "AAA confirmed what did not get through"
[ "$(e2e_count B '\]\[LOCAL\]\[SAVED\]')" = 0 ] || e2e_fail "BBB saved what did not get through"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
