# The channel simulator's bus mode, exactly (no noise, no fading): each station hears
# the sum of the others but not itself, and the key log gives each transmission's
# first and last non-silent sample. Station 1 sends 1000 for 0.25 s, station 3 sends
# 500 for 0.5 s, station 2 is silent; each then sends silence.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init
d=$E2E_DIR
mkfifo "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx" "$d/3.tx" "$d/3.rx"
"$CHANSIM" --keylog "$d/keylog" --bus "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx" "$d/3.tx" "$d/3.rx" &
E2E_CHANSIM_PID=$!
samples() {  # samples COUNT VALUE: COUNT 16-bit little-endian samples of VALUE
  perl -e 'print pack("s<*", ($ARGV[1]) x $ARGV[0])' "$1" "$2"
}
{ samples 12000 1000; samples 36000 0; } > "$d/1.tx" &
samples 48000 0 > "$d/2.tx" &
{ samples 24000 500; samples 24000 0; } > "$d/3.tx" &
for k in 1 2 3; do head -c 96000 "$d/$k.rx" > "$d/$k.raw" & done
wait %2 %3 %4 %5 %6 %7 2> /dev/null
for k in 1 2 3; do
  [ "$(stat -c %s "$d/$k.raw")" = 96000 ] || e2e_fail "station $k heard $(stat -c %s "$d/$k.raw") bytes, not 96000"
done
kill -TERM "$E2E_CHANSIM_PID"
wait "$E2E_CHANSIM_PID"
rc=$?
E2E_CHANSIM_PID=
# A quiet channel keeps the stations' own level (gain 0 dB) and clips nothing.
[ "$rc" = 0 ] || e2e_fail "the channel simulator ended with status $rc"

# What station k hears at sample n (the channel delays by 127 samples).
at() { od -An -td2 -v -j $(($2 * 2)) -N 2 "$d/$1.raw" | tr -d ' '; }
check() {  # check STATION SAMPLE EXPECTED
  local got
  got=$(at "$1" "$2")
  [ "$got" = "$3" ] || e2e_fail "station $1 at sample $2 heard $got, not $3"
}
check 1 5000 500    # station 3 only: its own 1000 is not heard
check 2 5000 1500   # both others
check 3 5000 1000   # station 1 only
check 1 20000 500
check 2 20000 500   # station 1 has stopped
check 3 20000 0
check 2 30000 0
# Each transmission once, with its first and last sample (times in seconds).
want=$'1 0.0000 0.2500\n3 0.0000 0.5000'
got=$(sort "$d/keylog" | awk '{ printf "%s %s %.4f\n", $1, $2, $3 + 1 / 48000 }')
[ "$got" = "$want" ] || e2e_fail "key log: $(cat "$d/keylog")"
e2e_log PASS
