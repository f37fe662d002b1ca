# A file whose second frame holds the end-of-message bytes 4B 65 A5 B2 and
# then nothing but zeros to the frame's end: the end of message with its
# flush, which every 110A receiver (Kestrel's as well as the standard's
# modems) takes as the end of the transmission at every rate this link uses
# (frames of 300 bytes, 300 to 600 bps). That frame never gets through, and
# the frames after it in each series are cut off with it, while BBB answers
# every series. The transfer ends within 10 minutes of station time with a
# failure line at both ends that says why (no more of it got through, for how
# long and over how many series), and the data link lets the link go.
set -u
. "$(dirname "$0")/lib.sh"
: "${DATALINK_SETUP:=$(dirname "$CHANSIM")/datalink_setup}"
[ -x "$DATALINK_SETUP" ] || e2e_fail "no set-up tool at $DATALINK_SETUP (build first, or set DATALINK_SETUP)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
for s in A B; do
  "$DATALINK_SETUP" "$E2E_DIR/$s" MODEM=LINKED MODE=FS1052 FS1052=0,1,0,300,10,0,1,0,6,300,600 > /dev/null ||
    e2e_fail "cannot set up station $s"
done
mkdir -p "$E2E_DIR/files"
# The payload is the identifier, "cut.bin", a NUL (9 bytes), the file and its
# check: the file's byte 291 is the payload's byte 300, the second frame's
# first. (The lines count the file's bytes: 300 of the payload's 911 are
# 296 of the file's 900.)
python3 - "$E2E_DIR/files/cut.bin" << 'PY' || e2e_fail "cannot make the test file"
import random, sys
b = bytearray(random.Random("cut-frame").randbytes(900))
b[291:591] = b"\x4b\x65\xa5\xb2" + bytes(296)
open(sys.argv[1], "wb").write(b)
PY
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A "FTP FS1052 BBB $E2E_DIR/files/cut.bin"
e2e_wait B '\]\[REMOTE\]\[RECEIVING\] file cut\.bin from AAA, 900 bytes$' 120 ||
  e2e_fail "BBB did not begin to receive the file"
stall='no more of it got through for [0-9]+ (s|min [0-9]+ s) \(6 series\)'
e2e_wait A '\]\[LOCAL\]\[FAILED\] cut\.bin \(ID [0-9]+\) to BBB: '"$stall"' \(296 of 900 bytes confirmed\)$' 600 ||
  e2e_fail "AAA did not give the transfer up saying why"
e2e_wait B '\]\[REMOTE\]\[FAILED\] file cut\.bin from AAA: given up by the far end, '"$stall"' \(296 of 900 bytes received\)$' 60 ||
  e2e_fail "BBB did not report the transfer failed with its reason"
took=$(e2e_since_s "$t0")
e2e_log "both ends failed after $took s"
awk -v t="$took" 'BEGIN { exit !(t <= 600) }' || e2e_fail "the failure lines came after $took s"
e2e_wait A '\]\[FS-1052 Disconnect Indication BBB\]' 10 || e2e_fail "AAA's data link did not let the link go"
e2e_sleep 5
[ "$(e2e_count A '\]\[LOCAL\]\[FAILED\] cut\.bin ')" = 1 ] || e2e_fail "AAA reported the failure more than once"
[ "$(e2e_count B '\]\[REMOTE\]\[FAILED\] file cut\.bin ')" = 1 ] || e2e_fail "BBB reported the failure more than once"
[ "$(e2e_count A '\]\[LOCAL\]\[CONFIRMED\]')" = 0 ] || e2e_fail "AAA confirmed what did not get through"
[ "$(e2e_count B '\]\[LOCAL\]\[SAVED\]')" = 0 ] || e2e_fail "BBB saved what did not get through"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
