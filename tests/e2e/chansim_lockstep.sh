# The channel simulator's bus under control (--control), exactly (no noise): it
# moves only as far as asked and answers with the bus time in samples; a wait for
# a line in a file ends as soon as the line is there, or when its time has passed; a
# station whose output has closed is silent until a new one starts on its FIFOs, which
# hears only what comes after it started; the script can wait for a station's end
# and for its return. Station 1 sends 1000 for 0.2 s and closes its output, station
# 2 sends 700 for 1 s and closes; station 1 starts again later, then both.
# Then --duplex: the same bus with two.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init
d=$E2E_DIR
mkfifo "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx" "$d/cmd" "$d/reply"
exec {E2E_CTL_W}<> "$d/cmd"
exec {E2E_CTL_R}<> "$d/reply"
"$CHANSIM" --keylog "$d/keylog" --control "$d/cmd" "$d/reply" --bus "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx" \
  2> "$d/chansim.err" &
E2E_CHANSIM_PID=$!
samples() {  # samples COUNT VALUE: COUNT 16-bit little-endian samples of VALUE
  perl -e 'print pack("s<*", ($ARGV[1]) x $ARGV[0])' "$1" "$2"
}
samples 9600 1000 > "$d/1.tx" &
samples 48000 700 > "$d/2.tx" &
# ask REQUEST... EXPECTED: one request, and the answer it must get.
ask() {
  local want=${*: -1}
  e2e_bus 20 "${@:1:$#-1}" || e2e_fail "no answer to $1"
  [ "$E2E_BUS_REPLY $E2E_BUS_T" = "$want" ] || e2e_fail "$1: answer '$E2E_BUS_REPLY $E2E_BUS_T', not '$want'"
}

ask time 'at 0'
ask run 4800 'done 4800'
# Station 2 has heard exactly 4800 samples: station 1's 1000 (after the channel's
# 127 samples of delay), and nothing more is on its way.
head -c 9600 "$d/2.rx" > "$d/2.raw"
at() { od -An -td2 -v -j $(($2 * 2)) -N 2 "$d/$1.raw" | tr -d ' '; }
[ "$(at 2 1000)" = 1000 ] || e2e_fail "station 2 heard $(at 2 1000) at sample 1000, not 1000"
! timeout 0.5 head -c 2 "$d/2.rx" > /dev/null || e2e_fail "the bus moved past 4800 samples unasked"

: > "$d/log"
# Nothing matches: the time runs out, past the end of both stations (silent then).
ask until 48000 1 0 "$d/log" '^READY' 'timeout 52800'
printf 'not yet\nREADY to go\n' >> "$d/log"
ask until 48000 1 0 "$d/log" '^READY' 'ok 52800'
# Counted from the offset given: the line before it does not count.
ask until 4800 1 20 "$d/log" '^READY' 'timeout 57600'
ask until 4800 1 8 "$d/log" 'READY|yet' 'ok 57600'
ask until 4800 2 0 "$d/log" 'READY|yet' 'ok 57600'
ask run 480 'done 58080'

# Station 1 again: it is heard from the block after the one the bus stands at (that
# block's outputs are taken before the bus answers), and what the bus wrote to its
# input while it was away (station 2's 700) is not what it hears now.
# Read while the bus stands before that writer's end (then the rest is dropped).
samples 4800 300 > "$d/1.tx"
ask run 1440 'done 59520'
head -c 960 "$d/1.rx" > "$d/1.raw"
ask run 9120 'done 68640'
[ "$(at 1 300)" = 0 ] || e2e_fail "the returned station 1 heard $(at 1 300), not the silence after its return"

want=$'1 0.0000 0.2000\n2 0.0000 1.0000\n1 1.2200 1.3200'
got=$(awk '{ printf "%s %s %.4f\n", $1, $2, $3 + 1 / 48000 }' "$d/keylog")
[ "$got" = "$want" ] || e2e_fail "key log: $(cat "$d/keylog")"

# A station's end and its return on known samples, however long its process takes:
# "back" holds the bus still until station 2's new writer has handed in its first
# block (heard in the block the bus stands at), "gone" runs it to the block where
# that writer's output closed; what the bus wrote to station 2 meanwhile and it
# never read is dropped then, not left for the next process on its FIFO.
samples 4800 500 > "$d/2.tx" &
ask back 2 10000 'ok 68640'
ask gone 2 48000 'ok 73440'
! timeout 0.5 head -c 2 "$d/2.rx" > /dev/null || e2e_fail "station 2's next process would hear what the old one left"
samples 960 -200 > "$d/1.tx" &
ask back 1 10000 'ok 73440'
ask gone 1 48000 'ok 74400'
ask gone 1 480 'ok 74400'
ask back 1 300 'timeout 74400'
ask gone 2 480 'ok 74400'
e2e_bus_send gone 3 480
e2e_bus_answer 20 && [ "$E2E_BUS_REPLY" = error ] || e2e_fail "gone 3: answer '$E2E_BUS_REPLY $E2E_BUS_T', not an error"
ask run 9600 'done 84000'
want=$'2 1.4300 1.5300\n1 1.5300 1.5500'
got=$(awk 'NR > 3 { printf "%s %s %.4f\n", $1, $2, $3 + 1 / 48000 }' "$d/keylog")
[ "$got" = "$want" ] || e2e_fail "key log after the returns: $(cat "$d/keylog")"

# --duplex under control: each hears the other, never itself (as two radios), and
# only as far as asked.
kill -TERM "$E2E_CHANSIM_PID"
wait "$E2E_CHANSIM_PID"
mkfifo "$d/a.tx" "$d/a.rx" "$d/b.tx" "$d/b.rx"
"$CHANSIM" --control "$d/cmd" "$d/reply" --duplex "$d/a.tx" "$d/b.tx" "$d/a.rx" "$d/b.rx" 2> "$d/chansim.err" &
E2E_CHANSIM_PID=$!
samples 9600 100 > "$d/a.tx" &
samples 9600 20 > "$d/b.tx" &
ask run 4800 'done 4800'
for k in a:20 b:100; do
  head -c 9600 "$d/${k%:*}.rx" > "$d/${k%:*}.raw"
  [ "$(at "${k%:*}" 1000)" = "${k#*:}" ] || e2e_fail "duplex: ${k%:*} heard $(at "${k%:*}" 1000) at sample 1000, not ${k#*:}"
done
! timeout 0.5 head -c 2 "$d/a.rx" > /dev/null || e2e_fail "duplex: the bus moved past 4800 samples unasked"

# An answer whose bytes come apart across the script's one-second reads (a busy
# machine) is still read whole.
kill -TERM "$E2E_CHANSIM_PID"
wait "$E2E_CHANSIM_PID"
E2E_CHANSIM_PID=
mkfifo "$d/slow"
exec {E2E_CTL_R}<> "$d/slow"
{
  printf 'o'
  sleep 1.3
  printf 'k\t960\n'
} >&"$E2E_CTL_R" &
e2e_bus_answer 10 || e2e_fail "no answer read from the pieces"
[ "$E2E_BUS_REPLY $E2E_BUS_T" = 'ok 960' ] || e2e_fail "answer in pieces read as '$E2E_BUS_REPLY $E2E_BUS_T', not 'ok 960'"
wait
e2e_log PASS
