# The channel simulator's output level: the gain asked for, the default that never
# clips, and the clipped samples counted, printed and failed on.
#   chansim_level.sh CHANSIM WORKDIR
set -u
chansim=$1
d=$2
mkdir -p "$d" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }
samples() {  # samples COUNT VALUE: COUNT 16-bit little-endian samples of VALUE
  perl -e 'print pack("s<*", ($ARGV[1]) x $ARGV[0])' "$1" "$2"
}
at() { od -An -td2 -v -j $(($2 * 2)) -N 2 "$1" | tr -d ' '; }

# -6 dB on a quiet channel: 16000 * 10^(-6/20) = 8018.99 (after the 127-sample delay).
samples 4800 16000 | "$chansim" --gain -6 > "$d/half.raw" 2> "$d/half.err" || fail "--gain -6: status $?"
[ "$(at "$d/half.raw" 2000)" = 8019 ] || fail "--gain -6 gave $(at "$d/half.raw" 2000), not 8019"
grep -qx 'chansim: output gain -6.0 dB, 0 of 4800 samples clipped' "$d/half.err" || fail "$(cat "$d/half.err")"

# No noise, no gain asked: the level stays as sent, full scale included.
samples 4800 32767 | "$chansim" > "$d/full.raw" 2> "$d/full.err" || fail "quiet channel: status $?"
[ "$(at "$d/full.raw" 2000)" = 32767 ] || fail "a quiet channel changed 32767 to $(at "$d/full.raw" 2000)"

# White noise over the whole band at -15 dB SNR in 3 kHz (its peaks near 37 times the
# ALE tones') under a full-scale input for 10 s: the default gain clips nothing.
samples 480000 32767 | "$chansim" --snr -15 --seed 3 > /dev/null 2> "$d/low.err" || fail "-15 dB: $(cat "$d/low.err")"
grep -qx 'chansim: output gain -31.5 dB, 0 of 480000 samples clipped' "$d/low.err" || fail "$(cat "$d/low.err")"

# The same noise at 0 dB gain clips about a third of the samples: counted, status 1.
samples 48000 0 | "$chansim" --snr 0 --gain 0 > /dev/null 2> "$d/clip.err"
rc=$?
[ "$rc" = 1 ] || fail "clipping output: status $rc, not 1"
n=$(sed -n 's/^chansim: output gain 0.0 dB, \([0-9]*\) of 48000 samples clipped$/\1/p' "$d/clip.err")
[ -n "$n" ] && [ "$n" -gt 12000 ] && [ "$n" -lt 19000 ] || fail "clip count: $(cat "$d/clip.err")"
grep -q 'lower --gain' "$d/clip.err" || fail "no advice: $(cat "$d/clip.err")"

"$chansim" --gain loud < /dev/null > /dev/null 2>&1
[ $? = 2 ] || fail "--gain loud was taken"
echo PASS
