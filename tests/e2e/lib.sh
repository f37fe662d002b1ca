# Shell helpers for end-to-end runs: real kestrel processes, each in its own
# temporary folder with its own CONFIG.DAT, joined by tools/chansim through FIFOs.
# Source from bash (4.1 or later):
#
#   . tests/e2e/lib.sh
#   e2e_init [--clock audio]          temporary folder; everything is cleaned up on exit.
#                                     With --clock audio the stations run in audio time
#                                     (kestrel --clock audio, all from $E2E_START_TIME,
#                                     default 2026-07-01T12:00:00) and chansim moves the
#                                     bus only while the script waits (e2e_wait,
#                                     e2e_sleep, e2e_stop): every line sent lands at a
#                                     known sample, so a run repeats exactly, and it
#                                     goes as fast as the machine allows. Every time
#                                     given to the functions below is then the
#                                     stations' time (seconds of the bus).
#   e2e_station NAME LINE...          a station whose CONFIG.DAT holds the lines
#   e2e_station_args NAME ARG...      more command-line arguments for the station
#                                     (--port N=PATH ...), given before e2e_start
#   e2e_station_program NAME PATH     the station's program instead of $KESTREL (the
#                                     desktop station $KESTREL_DESKTOP, which takes
#                                     window actions on its input), before e2e_start
#   e2e_start [CHANSIM OPTIONS...]    chansim --bus (each station hears all the others;
#                                     transmissions logged in $E2E_KEYLOG), then the
#                                     stations (serial port 1, the default of every
#                                     port, left closed: --port 1=none); waits until
#                                     every station reads its input. A simulator that
#                                     stops ends the run with its own error; one that
#                                     clipped any sample fails the run at its end.
#   e2e_send NAME LINE                one MMI line to the station's input
#   e2e_wait NAME ERE [SECONDS [N]]   waits until N (default 1) lines of the station's
#                                     output match the extended regular expression
#   e2e_sleep SECONDS                 lets SECONDS pass (of the bus in audio time)
#   e2e_now                           seconds since the start: of the wall clock, or of
#                                     the bus in audio time (with decimals)
#   e2e_count NAME ERE                how many output lines match
#   e2e_event TAG ADDRESS             the ERE of a whole event line, for instance
#                                     "[12:00:00][FRQ 07000000][LINKED  ][BBB            ]"
#   e2e_since NAME                    marks the output read so far: later waits and
#                                     counts look only at what comes after the mark
#   e2e_stop NAME [SECONDS]           EXIT, then the station's exit status
#   e2e_restart NAME                  starts a stopped station again on its folder,
#                                     FIFOs and arguments; waits until it reads its input
#   e2e_show                          every station's output (and its stderr)
#   e2e_fail MESSAGE                  prints the message and exits 1
#   e2e_seeded_file PATH SIZE SEED    writes SIZE bytes that look random, the same
#                                     bytes for the same SEED (a file to send: its
#                                     bytes change what a noisy channel garbles, so
#                                     a run that is to repeat takes them from a seed)
#   e2e_resources NAME                "RSS_kB FDS THREADS" of the station's process
#   e2e_soak PERIODS FUNCTION         soak mode: runs FUNCTION (one round of work) again
#                                     and again; after the first round (row 0) and at the
#                                     end of every period (a minute in real time, an hour
#                                     of the stations' time in audio time) prints a row of
#                                     RSS, descriptors and threads of every station; at
#                                     the end compares each station's RSS after the last
#                                     period with its RSS after the first one (a soak of
#                                     one period: after its first round), limit
#                                     $E2E_SOAK_KB (default 200 kB), and returns 1 when it
#                                     grew more
#
# Binaries: $KESTREL and $CHANSIM when set, else build/kestrel and build/tools/chansim
# of the source tree this file lies in. $E2E_SLOW multiplies every wait (sanitizer
# builds are slower; in audio time it bounds the wall time of a wait). $E2E_KEEP=1
# keeps the folder. Station k of the key log is the
# k-th e2e_station; e2e_keyed NAME prints that station's transmissions ("first last",
# in seconds of the bus clock).

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_ROOT=$(cd "$E2E_LIB_DIR/../.." && pwd)
: "${KESTREL:=$E2E_ROOT/build/kestrel}"
: "${CHANSIM:=$E2E_ROOT/build/tools/chansim}"
: "${E2E_SLOW:=1}"
: "${E2E_START_TIME:=2026-07-01T12:00:00}"

E2E_DIR=
E2E_NAMES=()
E2E_CHANSIM_PID=
E2E_KEYLOG=
E2E_SHOWN=0
E2E_CLOCK=real
E2E_CTL_W=
E2E_CTL_R=
E2E_BUS_REPLY=
E2E_BUS_T=0
E2E_BUS_PART=
E2E_CLOCK_ARGS=()
declare -A E2E_PID=() E2E_FD=() E2E_MARK=() E2E_ARGS=() E2E_TTY=() E2E_PROGRAM=()

e2e_log() { printf '[e2e %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

e2e_fail() {
  e2e_log "FAIL: $*"
  exit 1
}

e2e_init() {
  case "${1:-}" in
    '') ;;
    --clock)
      case "${2:-}" in
        audio | real) E2E_CLOCK=$2 ;;
        *) e2e_fail "e2e_init: --clock needs audio or real" ;;
      esac
      ;;
    *) e2e_fail "e2e_init: unknown option $1" ;;
  esac
  [ -x "$KESTREL" ] || e2e_fail "no station program at $KESTREL (build first, or set KESTREL)"
  [ -x "$CHANSIM" ] || e2e_fail "no channel simulator at $CHANSIM (build first, or set CHANSIM)"
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-e2e.XXXXXX") || e2e_fail "cannot make a temporary folder"
  trap 'e2e_cleanup $?' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# e2e_station NAME LINE...: the station's folder, CONFIG.DAT and FIFOs.
e2e_station() {
  local name=$1
  shift
  [ -n "$E2E_DIR" ] || e2e_fail "e2e_init first"
  mkdir -p "$E2E_DIR/$name"
  printf '%s\n' "$@" > "$E2E_DIR/$name/CONFIG.DAT"
  mkfifo "$E2E_DIR/$name.tx" "$E2E_DIR/$name.rx" "$E2E_DIR/$name.cmd"
  : > "$E2E_DIR/$name.log"
  E2E_NAMES+=("$name")
  E2E_MARK[$name]=0
}

# e2e_station_tty NAME: the station's console is a terminal (a pseudo-terminal of
# script(1)), so its line editor runs; its log is what the terminal was sent,
# escape sequences and all (e2e_screen renders it).
e2e_station_tty() { E2E_TTY[$1]=1; }

# e2e_screen NAME: the last lines a terminal shows after the station's log was
# written to it (carriage returns, line erases and cursor moves applied).
e2e_screen() {
  python3 - "$E2E_DIR/$1.log" << 'PY'
import re, sys
data = open(sys.argv[1], 'rb').read().decode('latin-1')
lines, row, col = [''], 0, 0
def put(ch):
    global col
    line = lines[row].ljust(col)
    lines[row] = line[:col] + ch + line[col + 1:]
    col += 1
i = 0
while i < len(data):
    c = data[i]
    if c == '\x1b':
        m = re.match(r'\x1b\[([0-9;?]*)([A-Za-z@])', data[i:])
        if m:
            n = int(m.group(1)) if m.group(1).isdigit() else 1
            f = m.group(2)
            if f == 'K':
                lines[row] = lines[row][:col]
            elif f == 'C':
                col += n
            elif f == 'D':
                col = max(0, col - n)
            elif f == 'A':
                row = max(0, row - n)
            elif f == 'B':
                row += n
                while len(lines) <= row: lines.append('')
            i += len(m.group(0))
            continue
        i += 2
        continue
    if c == '\r':
        col = 0
    elif c == '\n':
        row += 1
        col = 0
        while len(lines) <= row: lines.append('')
    elif c == '\b':
        col = max(0, col - 1)
    elif c >= ' ':
        put(c)
    i += 1
print('\n'.join(l.rstrip() for l in lines))
PY
}

e2e_station_program() { E2E_PROGRAM[$1]=$2; }

# Kept shell-quoted, read back as words by e2e_start.
e2e_station_args() {
  local name=$1
  shift
  E2E_ARGS[$name]+=$(printf ' %q' "$@")
}

e2e_start() {
  local n=${#E2E_NAMES[@]} name paths=()
  [ "$n" -ge 2 ] || e2e_fail "e2e_start needs two stations or more"
  # Every station hears the others, not itself, as on one frequency.
  for name in "${E2E_NAMES[@]}"; do paths+=("$E2E_DIR/$name.tx" "$E2E_DIR/$name.rx"); done
  E2E_KEYLOG=$E2E_DIR/keylog
  local control=()
  E2E_CLOCK_ARGS=()
  if [ "$E2E_CLOCK" = audio ]; then
    mkfifo "$E2E_DIR/bus.cmd" "$E2E_DIR/bus.reply"
    exec {E2E_CTL_W}<> "$E2E_DIR/bus.cmd"
    exec {E2E_CTL_R}<> "$E2E_DIR/bus.reply"
    control=(--control "$E2E_DIR/bus.cmd" "$E2E_DIR/bus.reply")
    E2E_CLOCK_ARGS=(--clock audio --start-time "$E2E_START_TIME")
  fi
  "$CHANSIM" "$@" --keylog "$E2E_KEYLOG" "${control[@]}" --bus "${paths[@]}" 2> "$E2E_DIR/chansim.err" &
  E2E_CHANSIM_PID=$!
  for name in "${E2E_NAMES[@]}"; do e2e_launch "$name"; done
  # The banner comes just before CONFIG.DAT runs; input lines are read after it.
  # In audio time a station starts with its clock at 0: the bus waits meanwhile.
  for name in "${E2E_NAMES[@]}"; do
    e2e_wait_wall "$name" 'Begin display of current OWN Address Book listing' 30 ||
      e2e_fail "station $name did not start"
  done
  # Lets the engines take in their CONFIG.DAT requests and start scanning.
  e2e_sleep 1
}

# Starts one station's process; its output is appended to its log, so a
# restarted station's earlier lines stay readable.
e2e_launch() {
  local name=$1 fd extra=()
  # Held open read-write by this shell: the station never sees the end of its input
  # until e2e_stop, and opening it does not wait for a reader.
  exec {fd}<> "$E2E_DIR/$name.cmd"
  E2E_FD[$name]=$fd
  eval "extra=(${E2E_ARGS[$name]:-})"
  # No station opens a real serial port unless the scenario maps one.
  local argv=("${E2E_PROGRAM[$name]:-$KESTREL}" --headless --dir "$E2E_DIR/$name" --audio-in "$E2E_DIR/$name.rx"
    --audio-out "$E2E_DIR/$name.tx" --port 1=none "${E2E_CLOCK_ARGS[@]}" "${extra[@]}")
  if [ -n "${E2E_TTY[$name]:-}" ]; then
    # The station's own process id stays what e2e_stop waits for: script execs
    # into nothing else, and the shell inside it execs the station.
    TERM=xterm script -q -f -e -c "exec $(printf '%q ' "${argv[@]}")" /dev/null < "$E2E_DIR/$name.cmd" \
      >> "$E2E_DIR/$name.log" 2>> "$E2E_DIR/$name.err" &
  else
    "${argv[@]}" < "$E2E_DIR/$name.cmd" >> "$E2E_DIR/$name.log" 2>> "$E2E_DIR/$name.err" &
  fi
  E2E_PID[$name]=$!
}

# e2e_restart NAME: the station must have been stopped (e2e_stop). The channel
# simulator keeps its FIFOs open, so the new process takes the old one's place. In
# audio time its clock starts at the bus's time of the restart.
e2e_restart() {
  local name=$1
  [ -z "${E2E_PID[$name]:-}" ] || e2e_fail "station $name is still running"
  e2e_since "$name"
  if [ "$E2E_CLOCK" = audio ]; then
    local now start
    now=$(e2e_now)
    start=$(date -u -d "@$(($(date -u -d "${E2E_START_TIME}Z" +%s) + ${now%.*}))" +%Y-%m-%dT%H:%M:%S) ||
      e2e_fail "cannot count the time of the restart"
    E2E_CLOCK_ARGS=(--clock audio --start-time "$start")
  fi
  e2e_launch "$name"
  e2e_wait_wall "$name" 'Begin display of current OWN Address Book listing' 30 ||
    e2e_fail "station $name did not start again"
  # The bus stays still until the station hands in its first block: it rejoins
  # at the sample of its restart, however long its process took to start.
  if [ "$E2E_CLOCK" = audio ]; then
    e2e_bus $((30 * E2E_SLOW + 10)) back "$(e2e_index "$name")" $((30000 * E2E_SLOW)) || e2e_fail "the bus stopped"
    [ "$E2E_BUS_REPLY" = ok ] || e2e_fail "station $name did not join the bus again"
  fi
  e2e_sleep 1
}

# e2e_bus WALL_SECONDS FIELD...: one request to the bus in audio time (the fields
# tab-separated, tools/lockstep_control.h); sets E2E_BUS_REPLY and E2E_BUS_T (the bus
# time in samples). 1 when no answer came within WALL_SECONDS of the wall clock.
e2e_bus() {
  local wall=$1
  shift
  e2e_bus_send "$@"
  e2e_bus_answer "$wall" || { e2e_log "the bus did not answer '$1' within $wall s"; return 1; }
  [ "$E2E_BUS_REPLY" != error ] || e2e_fail "the bus refused '$*': $E2E_BUS_T"
}

e2e_bus_send() {
  [ -n "$E2E_CTL_W" ] || e2e_fail "no bus in audio time (e2e_init --clock audio, then e2e_start)"
  (
    IFS=$'\t'
    printf '%s\n' "$*"
  ) >&"$E2E_CTL_W"
}

# The answer to the last request, waiting at most WALL_SECONDS; 1 without one.
e2e_bus_answer() {
  local reply=$E2E_BUS_PART part deadline=$((SECONDS + $1))
  # A read that times out keeps what it had read of the line in part: the answer
  # is the sum (a busy machine can end the wait between two bytes of it), also
  # across a later call for an answer owed.
  while ! IFS= read -r -t 1 -u "$E2E_CTL_R" part; do
    reply+=$part
    e2e_check_chansim
    [ "$SECONDS" -lt "$deadline" ] || { E2E_BUS_PART=$reply; return 1; }
  done
  reply+=$part
  E2E_BUS_PART=
  E2E_BUS_REPLY=${reply%%$'\t'*}
  E2E_BUS_T=${reply#*$'\t'}
}

# Whole samples of the bus in SECONDS (decimals allowed).
e2e_samples() { awk -v s="$1" 'BEGIN { printf "%d", s * 48000 + 0.5 }'; }

e2e_sleep() {
  if [ "$E2E_CLOCK" = audio ]; then
    e2e_bus $(($(e2e_samples "$1") / 48000 * E2E_SLOW + 60)) run "$(e2e_samples "$1")" ||
      e2e_fail "the bus stopped"
  else
    sleep "$1"
  fi
}

e2e_now() {
  if [ "$E2E_CLOCK" = audio ]; then
    e2e_bus 60 time || e2e_fail "the bus stopped"
    awk -v t="$E2E_BUS_T" 'BEGIN { printf "%.2f", t / 48000 }'
  else
    echo "$SECONDS"
  fi
}

# Seconds from T0 (of e2e_now) to now, for the log.
e2e_since_s() { awk -v a="$1" -v b="$(e2e_now)" 'BEGIN { printf "%.1f", b - a }'; }

e2e_send() {
  local name=$1
  shift
  local fd=${E2E_FD[$name]:-}
  [ -n "$fd" ] || e2e_fail "no station $name"
  e2e_log "$name <- $*"
  printf '%s\n' "$*" >&"$fd"
}

e2e_seeded_file() {
  python3 -c 'import random, sys
sys.stdout.buffer.write(random.Random("file-" + sys.argv[2]).randbytes(int(sys.argv[1])))' "$2" "$3" > "$1" ||
    e2e_fail "cannot write $1"
}

# Output of the station after its mark.
e2e_output() { tail -c +"$((${E2E_MARK[$1]} + 1))" "$E2E_DIR/$1.log"; }

e2e_count() {
  local c
  c=$(e2e_output "$1" | grep -cE -- "$2")
  echo "${c:-0}"
}

# ERE of "[time][channel][TAG     ][ADDRESS        ]": the tag padded to 8, the
# address to 15 characters, as the station prints them.
e2e_event() {
  local tag addr
  tag=$(printf '%-8s' "$1")
  addr=$(printf '%-15s' "$2")
  addr=${addr//\?/\\?}
  printf '^\\[[0-9]{2}:[0-9]{2}:[0-9]{2}\\]\\[[^]]*\\]\\[%s\\]\\[%s\\] *$' "$tag" "$addr"
}

e2e_since() { E2E_MARK[$1]=$(stat -c %s "$E2E_DIR/$1.log"); }

# The channel simulator must run as long as the stations: when it has stopped
# (a bad option, a broken FIFO) nothing more can be heard, and its own error
# says why.
e2e_check_chansim() {
  [ -n "$E2E_CHANSIM_PID" ] || return 0
  kill -0 "$E2E_CHANSIM_PID" 2> /dev/null && return 0
  wait "$E2E_CHANSIM_PID" 2> /dev/null
  local rc=$? err
  E2E_CHANSIM_PID=
  err=$(cat "$E2E_DIR/chansim.err" 2> /dev/null)
  e2e_fail "the channel simulator stopped (status $rc): ${err:-no message}"
}

# e2e_wait NAME ERE [SECONDS [N]]: 0 once N matching lines are there; 1 on time-out
# or when the station has gone.
e2e_wait() {
  [ "$E2E_CLOCK" = audio ] || { e2e_wait_wall "$@"; return; }
  local name=$1 re=$2 secs=${3:-30} want=${4:-1}
  if ! kill -0 "${E2E_PID[$name]}" 2> /dev/null; then
    e2e_log "station $name has gone while waiting for /$re/"
    return 1
  fi
  # The station's time; the wall clock only bounds a bus that has stopped.
  e2e_bus $((secs * E2E_SLOW + 60)) until "$(e2e_samples "$secs")" "$want" "${E2E_MARK[$name]}" \
    "$E2E_DIR/$name.log" "$re" || return 1
  [ "$E2E_BUS_REPLY" = ok ] && return 0
  if ! kill -0 "${E2E_PID[$name]}" 2> /dev/null; then
    e2e_log "station $name has gone while waiting for /$re/"
  else
    e2e_log "station $name: no /$re/ (x$want) within $secs s of its time (bus: $E2E_BUS_REPLY at $E2E_BUS_T)"
  fi
  return 1
}

e2e_wait_wall() {
  local name=$1 re=$2 secs=${3:-30} want=${4:-1}
  local deadline=$((SECONDS + secs * E2E_SLOW))
  while :; do
    [ "$(e2e_count "$name" "$re")" -ge "$want" ] && return 0
    e2e_check_chansim
    if ! kill -0 "${E2E_PID[$name]}" 2> /dev/null; then
      e2e_log "station $name has gone while waiting for /$re/"
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      e2e_log "station $name: no /$re/ (x$want) within $((secs * E2E_SLOW)) s"
      return 1
    fi
    sleep 0.2
  done
}

# Station A (AAA) calls B (BBB): both print the LINKED line, and B's response
# starts within TWRT of the end of A's call (from the key log).
e2e_individual_link() {
  local t0 call_end resp_start
  t0=$(e2e_now)
  e2e_send A 'CALL BBB'
  e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "AAA did not link with BBB"
  # BBB links on the acknowledgement that follows AAA's link at once.
  e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not link with AAA"
  e2e_log "linked on both sides $(e2e_since_s "$t0") s after the call"
  # The response started within TWRT (3.093 s without reply times) of the call's end.
  call_end=$(e2e_keyed A | awk 'NR == 1 { print $2 }')
  resp_start=$(e2e_keyed B | awk 'NR == 1 { print $1 }')
  [ -n "$call_end" ] && [ -n "$resp_start" ] || e2e_fail "no call or response on the air"
  awk -v a="$call_end" -v b="$resp_start" 'BEGIN { exit !(b > a && b - a < 3.093) }' ||
    e2e_fail "response at $resp_start s, call ended at $call_end s: not within TWRT"
}

# CALLER CALLED_ADDRESS CALLED CALLER_ADDRESS: one call that links on both sides.
e2e_call_and_link() {
  e2e_since "$1"
  e2e_send "$1" "CALL $2"
  e2e_wait "$1" "$(e2e_event LINKED "$2")|$(e2e_event FAILED "$2")" 60 || return 1
  [ "$(e2e_count "$1" "$(e2e_event LINKED "$2")")" -ge 1 ] || return 1
  e2e_wait "$3" "$(e2e_event LINKED "$4")" 10
}

# e2e_stop NAME [SECONDS]: sends EXIT and closes the input; returns the exit status
# (124 when the station did not leave in time and had to be killed).
e2e_stop() {
  local name=$1 secs=${2:-20} pid=${E2E_PID[$1]:-} rc
  [ -n "$pid" ] || return 0
  if kill -0 "$pid" 2> /dev/null; then
    printf 'EXIT\n' >&"${E2E_FD[$name]}" 2> /dev/null
  fi
  local deadline=$((SECONDS + secs * E2E_SLOW))
  local owed=0
  if [ "$E2E_CLOCK" = audio ]; then
    # The bus runs while the station closes (its waits end in its own time), up to
    # the block where its output closes: the stations left go on from a known
    # sample, however long the process then takes to end.
    e2e_bus_send gone "$(e2e_index "$name")" "$(e2e_samples "$secs")"
    owed=1
    e2e_bus_answer $((secs * E2E_SLOW)) && owed=0
  fi
  while kill -0 "$pid" 2> /dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  if kill -0 "$pid" 2> /dev/null; then
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    rc=124
  else
    wait "$pid" 2> /dev/null
    rc=$?
  fi
  # A station killed in the middle of a block: the bus answers once its output closed.
  [ "$owed" = 0 ] || e2e_bus_answer 10 || e2e_fail "the bus did not go on after station $name"
  local fd=${E2E_FD[$name]}
  { exec {fd}>&-; } 2> /dev/null
  unset "E2E_PID[$name]" "E2E_FD[$name]"
  return $rc
}

e2e_resources() {
  local pid=${E2E_PID[$1]:-} rss threads fds
  [ -n "$pid" ] && [ -r "/proc/$pid/status" ] || { echo "- - -"; return 1; }
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2> /dev/null | wc -l)
  echo "$rss $fds $threads"
}

# e2e_soak's row LABEL of every station's resources (ROUNDS done); each station's
# RSS goes into the associative array named ARRAY.
e2e_soak_row() {
  local label=$1 rounds=$3 row name r
  local -n into=$2
  row=$(printf '%6s' "$label")
  for name in "${E2E_NAMES[@]}"; do
    r=$(e2e_resources "$name") || e2e_fail "station $name has gone"
    row+=$(printf ' | %s' "$r")
    into[$name]=${r%% *}
  done
  echo "$row | $rounds"
}

e2e_soak() {
  local periods=$1 round=$2 period=0 next name row rounds=0 grew=0 unit=minute length=60 now
  local limit=${E2E_SOAK_KB:-200} since
  declare -A start=() first=() last=()
  if [ "$E2E_CLOCK" = audio ]; then
    unit=hour
    length=3600
  fi
  row=$unit
  for name in "${E2E_NAMES[@]}"; do row+=$(printf ' | %s RSS_kB fds threads' "$name"); done
  echo "$row | rounds"
  now=$(e2e_now)
  next=$((${now%.*} + length))
  while [ "$period" -lt "$periods" ]; do
    "$round" "$rounds"
    rounds=$((rounds + 1))
    # Once the first round is done (what a station makes for its first call is made),
    # the row a soak of one period is measured from.
    [ "$rounds" = 1 ] && e2e_soak_row 0 start "$rounds"
    now=$(e2e_now)
    [ "${now%.*}" -lt "$next" ] && continue
    period=$((period + 1))
    next=$((next + length))
    e2e_soak_row "$period" last "$rounds"
    if [ "$period" = 1 ]; then
      for name in "${E2E_NAMES[@]}"; do first[$name]=${last[$name]}; done
    fi
  done
  for name in "${E2E_NAMES[@]}"; do
    local from=${first[$name]}
    since="$unit 1"
    if [ "$periods" = 1 ]; then
      from=${start[$name]}
      since="its first round"
    fi
    local d=$((${last[$name]} - from))
    echo "station $name: RSS $from kB after $since, ${last[$name]} kB after $unit $periods ($d kB, limit $limit kB)"
    [ "$d" -le "$limit" ] || grew=1
  done
  return $grew
}

e2e_index() {
  local i
  for i in "${!E2E_NAMES[@]}"; do
    [ "${E2E_NAMES[$i]}" = "$1" ] && { echo $((i + 1)); return 0; }
  done
  return 1
}

# Transmissions of one station so far: "first_s last_s" per line.
e2e_keyed() {
  local k
  k=$(e2e_index "$1") || return 1
  awk -v k="$k" '$1 == k { print $2, $3 }' "$E2E_KEYLOG" 2> /dev/null
}

e2e_show() {
  local name
  E2E_SHOWN=1
  for name in "${E2E_NAMES[@]}"; do
    echo "===== station $name ====="
    cat "$E2E_DIR/$name.log" 2> /dev/null
    if [ -s "$E2E_DIR/$name.err" ]; then
      echo "----- $name stderr -----"
      cat "$E2E_DIR/$name.err"
    fi
  done
  if [ -n "$E2E_KEYLOG" ] && [ -s "$E2E_KEYLOG" ]; then
    echo "===== transmissions (station first_s last_s) ====="
    cat "$E2E_KEYLOG"
  fi
}

# Stops what e2e_start started (by process id), then removes the folder.
e2e_cleanup() {
  local rc=${1:-0} name pid
  trap - EXIT
  for name in "${!E2E_PID[@]}"; do
    pid=${E2E_PID[$name]}
    kill -TERM "$pid" 2> /dev/null
  done
  for name in "${!E2E_PID[@]}"; do
    pid=${E2E_PID[$name]}
    local i=0
    while kill -0 "$pid" 2> /dev/null && [ $i -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  done
  if [ -n "$E2E_CHANSIM_PID" ]; then
    kill -TERM "$E2E_CHANSIM_PID" 2> /dev/null
    wait "$E2E_CHANSIM_PID" 2> /dev/null
    local crc=$?
    # Its last line counts the clipped samples: a run on clipped audio fails.
    local line
    while IFS= read -r line; do e2e_log "$line"; done < <(grep -E '^chansim: (output gain|the output clipped)' "$E2E_DIR/chansim.err" 2> /dev/null)
    if [ "$crc" -ne 0 ] && [ "$rc" -eq 0 ]; then
      e2e_log "FAIL: the channel simulator ended with status $crc"
      rc=1
    fi
  fi
  [ -z "$E2E_CTL_W" ] || { exec {E2E_CTL_W}>&-; } 2> /dev/null
  [ -z "$E2E_CTL_R" ] || { exec {E2E_CTL_R}<&-; } 2> /dev/null
  local fd
  for name in "${!E2E_FD[@]}"; do
    fd=${E2E_FD[$name]}
    { exec {fd}>&-; } 2> /dev/null
  done
  if [ "$rc" -ne 0 ] && [ -n "$E2E_DIR" ] && [ "$E2E_SHOWN" = 0 ]; then
    e2e_show
  fi
  if [ -n "$E2E_DIR" ]; then
    if [ "${E2E_KEEP:-0}" = 1 ]; then
      e2e_log "kept $E2E_DIR"
    else
      rm -rf "$E2E_DIR"
    fi
  fi
  exit "$rc"
}
