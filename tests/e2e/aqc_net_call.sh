# Three stations with AQC-ALE enabled, all members of the net NETA. AAA calls the
# net: BBB and CCC answer, each in its own slot and under its own address (a THIS IS
# pair alone); AAA prints AQC LINKED for each and acknowledges both in one frame
# (a TO pair per station, then its THIS IS pair); each member links with AAA on it.
# All three end in LINKED IDLE, and the two answers never overlap on the air.
# DDD, AQC-ALE enabled too but not in the net, traces the words it reads: every frame
# it hears is an AQC-ALE one (no 2G frame begun on the call's first word read early),
# and it reports no sounding (the answers, a THIS IS pair each, are no sounding).
set -u
. "$(dirname "$0")/lib.sh"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"
e2e_init --clock audio
net='ADD NET NETA AAA BBB CCC'
e2e_station A 'ADD OWN AAA' "$net" 'ADD OTHER BBB' 'ADD OTHER CCC' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' "$net" 'ADD OTHER AAA' 'ADD OTHER CCC' 'ADD CHANNELS 7000000'
e2e_station C 'ADD OWN CCC' "$net" 'ADD OTHER AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station D 'ADD OWN DDD' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
for s in A B C; do
  "$CONFIG_SET" "$E2E_DIR/$s" AqcEnabled=1 || e2e_fail "config_set $s"
done
"$CONFIG_SET" "$E2E_DIR/D" AqcEnabled=1 TraceRxWords=1 || e2e_fail "config_set D"
e2e_start --snr 15 --seed 2

aqc_event() {
  local addr
  addr=$(printf '%-6s' "$2")
  printf '^\\[[0-9]{2}:[0-9]{2}:[0-9]{2}\\]\\[[^]]*\\]\\[%s\\]\\[%s\\] *$' "$1" "$addr"
}

e2e_send A 'CALL NETA'
for s in BBB CCC; do
  e2e_wait A "$(aqc_event 'AQC LINKED  ' $s)" 40 || e2e_fail "AAA did not hear $s answer"
done
for s in B C; do
  e2e_wait $s "$(aqc_event 'AQC LINKED  ' AAA)" 20 || e2e_fail "station $s did not link with AAA"
done
e2e_sleep 1
for s in A B C; do
  e2e_since $s
  e2e_send $s 'STATUS'
done
for s in A B C; do
  e2e_wait $s '^\[FRQ [0-9]+ [A-Z]+\]\[LINKED +\]' 5 || e2e_fail "station $s is not in LINKED IDLE"
done
# No member linked with the net's name or another member, nothing failed (the
# whole output counts).
for s in A B C; do
  E2E_MARK[$s]=0
  [ "$(e2e_count $s 'FAILED|AQC LINKED  \]\[NETA|\[AQC SND\]')" = 0 ] ||
    e2e_fail "station $s printed a failure, a link with the net's name or a sounding"
done
[ "$(e2e_count B 'AQC LINKED  \]\[CCC')" = 0 ] || e2e_fail "BBB linked with CCC"
[ "$(e2e_count C 'AQC LINKED  \]\[BBB')" = 0 ] || e2e_fail "CCC linked with BBB"
E2E_MARK[D]=0
[ "$(e2e_count D 'START OF ALTERNATE FRAME')" -ge 3 ] || e2e_fail "DDD did not hear the call and both answers"
[ "$(e2e_count D 'START OF NORMAL FRAME|SND\]|LINKED')" = 0 ] ||
  e2e_fail "DDD began a 2G frame, reported a sounding or linked"
# The answers in turn: BBB's and CCC's transmissions do not overlap.
b=$(e2e_keyed B | head -1)
c=$(e2e_keyed C | head -1)
[ -n "$b" ] && [ -n "$c" ] || e2e_fail "an answer is missing from the air"
awk -v b="$b" -v c="$c" 'BEGIN { split(b, x, " "); split(c, y, " "); exit !(x[2] < y[1] || y[2] < x[1]) }' ||
  e2e_fail "the answers overlap: BBB $b, CCC $c"

for s in A B C D; do e2e_stop $s || e2e_fail "station $s exit status $?"; done
e2e_log PASS
