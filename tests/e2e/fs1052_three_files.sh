# AAA sends BBB three files in a row over the FS-1052 data link, the second
# and third typed while the first is still going: BBB tells the start of
# each (name, size, sender) and stores each whole; AAA confirms each by its
# name within 5 s of BBB's [SAVED] for it, in order, exactly once, with no
# failure at either end and no ALE handshake retry.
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
mkdir -p "$E2E_DIR/files"
for n in 1 2 3; do
  for i in $(seq 1 $((10 + 4 * n))); do printf 'FILE %d LINE %02d THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\n' "$n" "$i"; done \
    > "$E2E_DIR/files/part$n.txt"
done
e2e_start --snr 15

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"
e2e_since A
e2e_since B
for n in 1 2 3; do e2e_send A "FTP FS1052 BBB $E2E_DIR/files/part$n.txt"; done

# stamp NAME ERE: the HH:MM:SS of the first matching line, as seconds.
stamp() {
  e2e_output "$1" | grep -m1 -E -- "$2" | sed -E 's/^\[([0-9]{2}):([0-9]{2}):([0-9]{2})\].*/\1 \2 \3/' |
    awk '{ print $1 * 3600 + $2 * 60 + $3 }'
}
for n in 1 2 3; do
  e2e_wait B "\]\[REMOTE\]\[RECEIVING\] file part$n\.txt from AAA, [0-9]+ bytes$" 120 ||
    e2e_fail "BBB did not tell the start of part$n.txt"
  e2e_wait B "\]\[LOCAL\]\[SAVED\] download/part$n\.txt$" 120 || e2e_fail "BBB did not store part$n.txt"
  e2e_wait A "\]\[LOCAL\]\[CONFIRMED\] part$n\.txt \(ID [0-9]+\) to BBB, " 30 || e2e_fail "AAA did not confirm part$n.txt"
  saved=$(stamp B "\]\[LOCAL\]\[SAVED\] download/part$n\.txt$")
  confirmed=$(stamp A "\]\[LOCAL\]\[CONFIRMED\] part$n\.txt \(ID [0-9]+\) to BBB, ")
  e2e_log "part$n.txt saved at $saved s, confirmed at $confirmed s"
  [ $((confirmed - saved)) -le 5 ] && [ $((confirmed - saved)) -ge -1 ] ||
    e2e_fail "part$n.txt confirmed $((confirmed - saved)) s after it was saved"
  cmp "$E2E_DIR/files/part$n.txt" "$E2E_DIR/B/download/part$n.txt" || e2e_fail "part$n.txt arrived changed"
done
# Each reply comes back over the data link too.
e2e_wait A '\]\[REMOTE\]\[TRANSFER\] OK download\\part3\.txt$' 120 || e2e_fail "AAA got no OK for part3.txt"
e2e_sleep 2
for n in 1 2 3; do
  [ "$(e2e_count A "\]\[LOCAL\]\[CONFIRMED\] part$n\.txt ")" = 1 ] || e2e_fail "part$n.txt not confirmed exactly once"
  [ "$(e2e_count B "\]\[LOCAL\]\[SAVED\] download/part$n\.txt$")" = 1 ] || e2e_fail "part$n.txt not saved exactly once"
done
# The confirmations come in the order of the files.
order=$(e2e_output A | grep -oE '\]\[LOCAL\]\[CONFIRMED\] part[0-9]' | grep -oE '[0-9]$' | tr -d '\n')
[ "$order" = 123 ] || e2e_fail "confirmations in the order $order"
for s in A B; do
  [ "$(e2e_count $s '\]\[(LOCAL|REMOTE)\]\[FAILED\]|FTP CRC|TRANSFER\] FAIL')" = 0 ] || e2e_fail "station $s reported a failure"
  [ "$(e2e_count $s 'NO HANDSHAKE')" = 0 ] || e2e_fail "station $s missed an ALE handshake"
done

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
