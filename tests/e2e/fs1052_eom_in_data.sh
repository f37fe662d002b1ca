# Files that hold the 110A modem's end-of-message bytes 4B 65 A5 B2 go over the
# FS-1052 data link whole: the 2,084-byte file with the four bytes at offset
# 1040 that once stopped at 47 % for good, and one holding them at each of
# the 8 bit offsets. AAA sends each to BBB through the channel at 20 dB, on a
# fresh link each time from the same start, and each arrives identical within
# 10 % of the time the same file without them takes.
set -u
. "$(dirname "$0")/lib.sh"
: "${DATALINK_SETUP:=$(dirname "$CHANSIM")/datalink_setup}"
[ -x "$DATALINK_SETUP" ] || e2e_fail "no set-up tool at $DATALINK_SETUP (build first, or set DATALINK_SETUP)"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-eom.XXXXXX") || e2e_fail "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT

# The files: random bytes, then the pattern written in at bit offsets
# (bit 0 the most significant bit of byte 0).
python3 - "$work" << 'PY' || e2e_fail "cannot make the test files"
import random, sys
d = sys.argv[1]
base = bytearray(random.Random("eom-in-data").randbytes(2084))
def put(buf, bit, word=0x4B65A5B2, n=32):
    for i in range(n):
        b, v = bit + i, (word >> (n - 1 - i)) & 1
        buf[b // 8] = (buf[b // 8] & ~(0x80 >> (b % 8))) | (v << (7 - b % 8))
open(d + "/plain.bin", "wb").write(base)
one = bytearray(base)
one[1040:1044] = b"\x4b\x65\xa5\xb2"
open(d + "/once.bin", "wb").write(one)
eight = bytearray(base)
for k in range(8):
    put(eight, 8 * (100 + 240 * k) + k)
open(d + "/offsets.bin", "wb").write(eight)
PY

# run NAME: one transfer on a fresh pair; prints the seconds from the command
# to BBB's [SAVED] line.
# (e2e_init at the line's start: the suite runs the scenario in audio time.)
run() (
  E2E_SHOWN=1
e2e_init --clock audio
  e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
  e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
  for s in A B; do
    "$DATALINK_SETUP" "$E2E_DIR/$s" MODEM=LINKED MODE=FS1052 > /dev/null || e2e_fail "cannot set up station $s"
  done
  e2e_start --snr 20 --seed 5
  t0=$(e2e_now)
  e2e_send A "FTP FS1052 BBB $work/$1"
  e2e_wait B "\]\[LOCAL\]\[SAVED\] download/${1//./\\.}\$" 600 || { e2e_show; e2e_fail "$1 did not arrive"; }
  t1=$(e2e_now)
  cmp -s "$work/$1" "$E2E_DIR/B/download/$1" || e2e_fail "$1 arrived changed"
  [ "$(e2e_count B 'FTP CRC failure')" = 0 ] || e2e_fail "$1 failed its check on the way"
  e2e_stop A > /dev/null 2>&1
  e2e_stop B > /dev/null 2>&1
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", b - a }'
)

plain=$(run plain.bin) || exit 1
e2e_log "plain.bin arrived in $plain s"
for f in once.bin offsets.bin; do
  t=$(run "$f") || exit 1
  e2e_log "$f arrived in $t s"
  awk -v t="$t" -v p="$plain" 'BEGIN { exit !(t <= 1.1 * p && t >= 0.9 * p) }' ||
    e2e_fail "$f took $t s, the file without the pattern $plain s"
done
e2e_log PASS
