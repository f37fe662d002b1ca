# The same two stations in audio time and in real time. Two runs in audio time over a
# noisy channel with the same seed (AAA calls BBB with an AMD, then clears the link,
# four times) print the same event text to the character, clock fields included,
# and put the same transmissions on the air. A run in real time (AAA calls BBB, both
# link) prints the lines of the same run in audio time over the same quiet channel,
# but for their clock fields.
set -u
. "$(dirname "$0")/lib.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-clock-modes.XXXXXX") || e2e_fail "cannot make a temporary folder"
trap 'rm -rf "$out"' EXIT

# one CLOCK NAME CALL TIMES CHANSIM_OPTION...: a run whose logs and key log are kept
# in $out/NAME; CALL is the call AAA makes, then clears, TIMES times (0: once, and
# the link is left up).
one() {
  local clock=$1 name=$2 call=$3 times=$4 k
  shift 4
  (
    e2e_init --clock "$clock"
    e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
    e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
    e2e_start "$@"
    for ((k = 1; k <= (times > 0 ? times : 1); k++)); do
      e2e_since A
      e2e_since B
      e2e_send A "$call"
      e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "$name: AAA did not link"
      e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "$name: BBB did not link"
      case $call in
        AMD*) e2e_wait B 'CLOCK MODES' 20 || e2e_fail "$name: BBB did not print the AMD" ;;
      esac
      if [ "$times" -gt 0 ]; then
        e2e_send A 'CLEAR BBB'
        e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "$name: AAA did not clear"
        e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "$name: BBB did not see the clear"
        e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
      fi
    done
    # Both close at once.
    e2e_send B EXIT
    e2e_stop A || e2e_fail "$name: AAA exit status $?"
    e2e_stop B || e2e_fail "$name: BBB exit status $?"
    mkdir "$out/$name" && cp "$E2E_DIR/A.log" "$E2E_DIR/B.log" "$E2E_KEYLOG" "$out/$name/" ||
      e2e_fail "$name: cannot keep the logs"
  ) || exit 1
}

amd='AMD BBB "CLOCK MODES"'
one audio noisy1 "$amd" 4 --snr 10 --seed 5
one audio noisy2 "$amd" 4 --snr 10 --seed 5
for f in A.log B.log keylog; do
  diff -u "$out/noisy1/$f" "$out/noisy2/$f" || e2e_fail "two runs in audio time differ in $f"
done

# Without noise a run does not depend on where the call falls in the noise.
one audio quiet 'CALL BBB' 0
# Alone: stations in real time must not wait for the processor.
one real real 'CALL BBB' 0
masked() { sed -E 's/^\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]/[hh:mm:ss]/' "$1"; }
for f in A.log B.log; do
  diff -u <(masked "$out/quiet/$f") <(masked "$out/real/$f") ||
    e2e_fail "audio and real time differ in $f (beyond the clock fields)"
done
[ "$(grep -cE "$(e2e_event LINKED BBB)" "$out/real/A.log")" = 1 ] || e2e_fail "no LINKED line to compare"
e2e_log PASS
