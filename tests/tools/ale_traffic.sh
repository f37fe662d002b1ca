# The traffic generator of the busy-channel runs: its coder agrees with the
# standard's tables, a list of frames comes out where and as long as it says, at the
# level asked, and its options are checked.
#   ale_traffic.sh ALE_TRAFFIC WORKDIR
set -u
gen=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"

"$gen" --self-test || fail "the coder disagrees with the tables"

# A call of three words 2 s in, a sounding of two words 0.5 s after it, at 0 and -6 dB.
printf '2 0 XYZ QRS TIS 0\n# a comment\n0.5 -6 - QRS TWS 2\n' > "$work/frames"
"$gen" --scenario list --frames "$work/frames" --log "$work/sent" --out "$work/audio" 2> "$work/err" ||
  fail "the list scenario failed: $(cat "$work/err")"
# Words of 49 symbols of 8 ms: 3.528 s after 2 s ends at 3.176 s; the sounding from
# 3.676 s to 4.460 s, then 5 s of quiet.
printf '%s\n' '2.000 3.176 0.00 frame XYZ QRS TIS -' '3.676 4.460 -6.00 sounding - QRS TWS -' |
  cmp -s - "$work/sent" || fail "log: $(cat "$work/sent")"
grep -qx 'ale_traffic: 2 frames, 9.460 s' "$work/err" || fail "stderr: $(cat "$work/err")"
[ "$(stat -c %s "$work/audio")" = $((454080 * 2)) ] || fail "audio of $(stat -c %s "$work/audio") bytes"
python3 - "$work/audio" << 'PY' || fail "the levels"
import array, sys
a = array.array('h', open(sys.argv[1], 'rb').read())
def peak(s, e): return max(abs(x) for x in a[int(s * 48000):int(e * 48000)])
assert peak(0, 1.99) == 0, peak(0, 1.99)
assert 16300 <= peak(2.1, 3.1) <= 16384, peak(2.1, 3.1)          # half scale: 0 dB
assert 8150 <= peak(3.7, 4.4) <= 8230, peak(3.7, 4.4)            # 6 dB below
assert peak(4.47, 9.46) == 0, peak(4.47, 9.46)
PY

for bad in "--level 3:-3" "--own abc" "--scenario nothing" "--count"; do
  # shellcheck disable=SC2086
  "$gen" $bad > /dev/null 2>&1
  [ $? = 2 ] || fail "$bad was not refused"
done
echo "ale_traffic: ok"
