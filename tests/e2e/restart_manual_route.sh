# The README's manual route, with a station restarted while linked: the channel
# simulator started by hand on FIFOs (chansim --snr 15 --bus ...), then two headless
# stations on them, all in real time. AAA links with BBB, exits while linked, stays
# away GAP seconds (BBB still holds the link) and starts again on its folder; its
# call to BBB then links at both ends, and both STATUS lines say LINKED. While AAA is
# away it is silence on the bus and BBB is heard by nobody: nothing of BBB's piles
# up for AAA's return, so BBB's answer reaches the new AAA in time.
#
#   restart_manual_route.sh [TRIALS [GAP]]   restarts (1) and seconds away (10)
set -u
. "$(dirname "$0")/lib.sh"
trials=${1:-1}
gap=${2:-10}
e2e_init
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
d=$E2E_DIR
# As the README has it: the channel first, then each station on its pair of FIFOs.
"$CHANSIM" --snr 15 --bus "$d/A.tx" "$d/A.rx" "$d/B.tx" "$d/B.rx" 2> "$d/chansim.err" &
E2E_CHANSIM_PID=$!
e2e_launch A
e2e_launch B
for name in A B; do
  e2e_wait "$name" 'Begin display of current OWN Address Book listing' 30 || e2e_fail "station $name did not start"
done
sleep 1

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link before the restart"
linked=0
for trial in $(seq 1 "$trials"); do
  e2e_stop A || e2e_fail "AAA exit status $?"
  sleep "$gap"
  e2e_restart A
  e2e_since B
  t0=$(e2e_now)
  result="did not link"
  if e2e_call_and_link A BBB B AAA; then
    result="linked at both ends $(e2e_since_s "$t0") s after the call"
    # Both ends then tell the same state.
    sleep 3
    e2e_since A
    e2e_since B
    e2e_send A STATUS
    e2e_send B STATUS
    if e2e_wait A '\]\[LINKED +\]\[' 10 && e2e_wait B '\]\[LINKED +\]\[' 10; then
      linked=$((linked + 1))
    else
      result+=", but STATUS does not say LINKED at both"
    fi
  fi
  e2e_log "restart $trial of $trials: $result"
done
e2e_log "$linked of $trials calls after a restart linked at both ends, both STATUS lines LINKED"
[ "$linked" = "$trials" ] || e2e_fail "only $linked of $trials calls after a restart linked at both ends"
e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
