# AAA links with BBB and sends a file by ALE DBM, then another over the
# FS-1052 data link: BBB stores each whole in its download/ folder and AAA
# prints BBB's "OK download\NAME" reply to each.
set -u
. "$(dirname "$0")/lib.sh"
: "${DATALINK_SETUP:=$(dirname "$CHANSIM")/datalink_setup}"
[ -x "$DATALINK_SETUP" ] || e2e_fail "no set-up tool at $DATALINK_SETUP (build first, or set DATALINK_SETUP)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
for s in A B; do
  "$DATALINK_SETUP" "$E2E_DIR/$s" MODEM=LINKED MODE=FS1052 > /dev/null || e2e_fail "cannot set up station $s"
done
# 96 bytes of every kind for the DBM, 2 KB for the data link.
mkdir -p "$E2E_DIR/files"
small="$E2E_DIR/files/small.bin"
big="$E2E_DIR/files/big file.dat"
for i in $(seq 0 95); do printf "\\$(printf %03o $(((i * 37 + 11) % 256)))"; done > "$small"
for i in $(seq 1 32); do printf 'RECORD %02d ~!@#$%%^&*()_+ 0123456789 abcdefghijklmnopqrstuvwxyz\000\377\n' "$i"; done |
  head -c 2048 > "$big"
[ "$(stat -c %s "$small")" = 96 ] && [ "$(stat -c %s "$big")" = 2048 ] || e2e_fail "cannot make the test files"
e2e_start --snr 15

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"

e2e_send A "FTP DBM BBB $small"
e2e_wait A '\]\[LOCAL\]\[SENDING\] .*small\.bin$' 20 || e2e_fail "AAA did not send the file by DBM"
e2e_wait B '\]\[LOCAL\]\[SAVED\] download/small\.bin$' 120 || e2e_fail "BBB did not store the DBM file"
e2e_wait A '\]\[REMOTE\]\[TRANSFER\] OK download\\small\.bin$' 90 || e2e_fail "AAA got no OK for the DBM file"
cmp "$small" "$E2E_DIR/B/download/small.bin" || e2e_fail "the DBM file arrived changed"

# The reply's DBM traffic ends (BBB's payload and closing message sent)
# before AAA keys the 110A modem.
e2e_wait B "$(e2e_event 'MSG SENT' AAA)" 60 2 || e2e_fail "BBB did not finish sending its reply"
e2e_send A "FTP FS1052 BBB $big"
e2e_wait A '\]\[LOCAL\]\[SENDING\] .*big file\.dat$' 20 || e2e_fail "AAA did not send the file over the data link"
# About a minute on a quiet channel; a series lost to a fade costs a
# response timeout (48.8 s) and a second try.
e2e_wait B '\]\[LOCAL\]\[SAVED\] download/big file\.dat$' 240 || e2e_fail "BBB did not store the data link's file"
e2e_wait A '\]\[REMOTE\]\[TRANSFER\] OK download\\big file\.dat$' 120 || e2e_fail "AAA got no OK for the data link's file"
cmp "$big" "$E2E_DIR/B/download/big file.dat" || e2e_fail "the data link's file arrived changed"
[ "$(e2e_count B 'FTP')" = 0 ] || e2e_fail "BBB reported a transfer failure"
[ "$(e2e_count A 'TRANSFER\] FAIL')" = 0 ] || e2e_fail "AAA got a FAIL reply"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
