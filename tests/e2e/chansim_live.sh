# The channel simulator in real time (no --control), as radios on one frequency,
# exactly (no noise): a station that has gone is silence to the others and stops
# nothing; the bus keeps the wall clock; a station that comes back is heard at once,
# and hears the bus as it is then, none of what went on while it was away; no
# station hears itself, with --bus as with --duplex.
# Stations here are small writers and readers that keep the wall clock as a sound
# card does. Station 1 sends the time (centiseconds since the start, a new value
# every 10 ms block), so what a receiver hears tells how late it hears it.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init
d=$E2E_DIR
ref=$(date +%s.%N)
export ref
# station tx PATH SECONDS VALUE|clock: sends for SECONDS, block by block at the pace
# of the wall clock, then closes (the station has gone); prints when it began.
# station rx PATH SECONDS: reads what it hears for SECONDS; one line per read:
# "seconds_since_start samples_so_far last_value".
station() {
  python3 - "$@" << 'PY'
import os, struct, sys, time
ref = float(os.environ['ref'])
mode, path, secs = sys.argv[1], sys.argv[2], float(sys.argv[3])
if mode == 'tx':
    value = sys.argv[4]
    f = os.open(path, os.O_WRONLY)
    start = time.time()
    print('%.3f' % (start - ref), flush=True)
    k = 0
    while k < secs * 100:
        due = start + k * 0.01
        now = time.time()
        if due > now:
            time.sleep(due - now)
        v = int((time.time() - ref) * 100) if value == 'clock' else int(value)
        os.write(f, struct.pack('<480h', *([v] * 480)))
        k += 1
    os.close(f)
else:
    f = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    end = time.time() + secs
    got = 0
    while time.time() < end:
        try:
            b = os.read(f, 9600)
        except BlockingIOError:
            time.sleep(0.005)
            continue
        if not b:
            time.sleep(0.005)
            continue
        b = b[:len(b) // 2 * 2]
        got += len(b) // 2
        print('%.3f %d %d' % (time.time() - ref, got, struct.unpack_from('<h', b, len(b) - 2)[0]), flush=True)
PY
}
# lateness FILE FROM TO: the largest lateness, in seconds, of the time values read
# between FROM and TO seconds (station 1's clock heard); a value that is no time of
# the past (a station hearing itself added in) shows as negative lateness.
lateness() {
  awk -v a="$2" -v b="$3" '$1 >= a && $1 <= b && $3 != 0 {
    l = $1 - $3 / 100; if (n == 0 || l > most) most = l; if (n == 0 || l < least) least = l; n++ }
    END { if (n == 0) print "none"; else printf "%.3f %.3f\n", least, most }' "$1"
}
# values FILE FROM TO: the distinct values read between FROM and TO seconds.
values() { awk -v a="$2" -v b="$3" '$1 >= a && $1 <= b { print $3 }' "$1" | sort -nu | tr '\n' ' '; }

# stop_chansim WHAT: ends the channel simulator started last; it must end well
# (nothing clipped).
stop_chansim() {
  kill -TERM "$E2E_CHANSIM_PID"
  wait "$E2E_CHANSIM_PID"
  local rc=$?
  E2E_CHANSIM_PID=
  [ "$rc" = 0 ] || e2e_fail "${1:+$1: }the channel simulator ended with status $rc: $(cat "$d/chansim.err")"
}

mkfifo "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx"
"$CHANSIM" --bus "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx" 2> "$d/chansim.err" &
E2E_CHANSIM_PID=$!
pids=()
station tx "$d/1.tx" 9 clock > "$d/tx1" &
pids+=($!)
station tx "$d/2.tx" 2 200 > "$d/tx2a" &
pids+=($!)
station rx "$d/1.rx" 9 > "$d/rx1" &
pids+=($!)
station rx "$d/2.rx" 2 > "$d/rx2a"
# Station 2 is away for 3 s, then comes back: a new receiver, then its sender.
sleep 3
station rx "$d/2.rx" 3 > "$d/rx2b" &
pids+=($!)
sleep 0.2
station tx "$d/2.tx" 2.5 700 > "$d/tx2b"
wait "${pids[@]}"
stop_chansim ""
back=$(cat "$d/tx2b")
e2e_log "station 2 came back at $back s"

# Station 1's receiver heard the bus at the pace of the wall clock all along, also
# while station 2 was away: about 48000 samples a second of its 9 s.
heard=$(tail -n 1 "$d/rx1" | awk '{ print $2 }')
[ "${heard:-0}" -ge $((48000 * 7)) ] || e2e_fail "station 1 heard ${heard:-0} samples in 9 s: the bus stopped"
# It heard station 2 only, never itself: 200, the silence while 2 was away, 700.
v=$(values "$d/rx1" 0 99)
[ "$v" = "0 200 700 " ] || e2e_fail "station 1 heard the values $v, not 0 200 700"
# Station 2's sender was heard at once when it came back: station 1 heard its 700
# within half a second of its first block.
first700=$(awk '$3 == 700 { print $1; exit }' "$d/rx1")
[ -n "$first700" ] || e2e_fail "station 1 never heard station 2 after it came back"
awk -v a="$back" -v b="$first700" 'BEGIN { exit !(b - a < 0.5) }' ||
  e2e_fail "station 2 sent again at $back s, station 1 heard it at $first700 s"
# Station 2 heard station 1's time as it was, before it left and from its first
# block back (nothing of the 3 s away was kept for it), and never itself.
for f in rx2a rx2b; do
  l=$(lateness "$d/$f" 0 99)
  [ "$l" != none ] || e2e_fail "station 2 ($f) heard nothing of station 1"
  awk -v l="$l" 'BEGIN { split(l, x, " "); exit !(x[1] >= 0 && x[2] < 0.5) }' ||
    e2e_fail "station 2 ($f) heard station 1's time between $l s late, not less than 0.5 s late"
done
first=$(head -n 1 "$d/rx2b" | awk '{ printf "%.3f", $1 - $3 / 100 }')
e2e_log "bus: station 2 back heard station 1 $first s late at first; lateness $(lateness "$d/rx2b" 0 99)"

# --duplex: two radios, each hears the other and not itself; one that goes is silence
# and the other still hears the wall clock's pace.
rm -f "$d"/?.t? "$d"/?.r?
mkfifo "$d/a.tx" "$d/a.rx" "$d/b.tx" "$d/b.rx"
"$CHANSIM" --duplex "$d/a.tx" "$d/b.tx" "$d/a.rx" "$d/b.rx" 2> "$d/chansim.err" &
E2E_CHANSIM_PID=$!
pids=()
station tx "$d/a.tx" 4 clock > /dev/null &
pids+=($!)
station tx "$d/b.tx" 1.5 20 > /dev/null &
pids+=($!)
station rx "$d/a.rx" 4 > "$d/rxa" &
pids+=($!)
station rx "$d/b.rx" 1.5 > "$d/rxb"
wait "${pids[@]}"
stop_chansim "duplex"
v=$(values "$d/rxa" 0 99)
[ "$v" = "0 20 " ] || e2e_fail "duplex: a heard the values $v, not 0 20 (b, then silence)"
heard=$(tail -n 1 "$d/rxa" | awk '{ print $2 }')
[ "${heard:-0}" -ge $((48000 * 3)) ] || e2e_fail "duplex: a heard ${heard:-0} samples in 4 s: the channel stopped"
l=$(lateness "$d/rxb" 0 99)
awk -v l="$l" 'BEGIN { split(l, x, " "); exit !(l != "none" && x[1] >= 0 && x[2] < 0.5) }' ||
  e2e_fail "duplex: b heard a's time between $l s late (a itself added in shows as less than 0)"

# A station that sends while the bus waits to begin (until every station has handed
# in a block) is not heard late for good: a second after the bus began, what it sends
# is heard as it is sent.
rm -f "$d"/?.t? "$d"/?.r?
mkfifo "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx"
"$CHANSIM" --bus "$d/1.tx" "$d/1.rx" "$d/2.tx" "$d/2.rx" 2> "$d/chansim.err" &
E2E_CHANSIM_PID=$!
station tx "$d/1.tx" 6 clock > /dev/null &
pids=($!)
sleep 2.5
station rx "$d/2.rx" 3.5 > "$d/rx3" &
pids+=($!)
station tx "$d/2.tx" 3.5 0 > "$d/tx3"
wait "${pids[@]}"
stop_chansim "late start"
began=$(cat "$d/tx3")
l=$(lateness "$d/rx3" "$(awk -v t="$began" 'BEGIN { print t + 1 }')" 99)
awk -v l="$l" 'BEGIN { split(l, x, " "); exit !(l != "none" && x[1] >= 0 && x[2] < 0.5) }' ||
  e2e_fail "late start: station 2 heard station 1's time between $l s late from a second after the bus began"
e2e_log "late start: station 1 heard $(lateness "$d/rx3" 0 99) s late over all, $l s from a second after the bus began"
e2e_log PASS
