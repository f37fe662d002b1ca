#!/usr/bin/env bash
# Soak: two stations left running while one calls the other again and again,
# sends a DTM and an AMD, and both save and load their database; every hour of the
# stations' time a row of RSS, open descriptors and threads per station. The
# stations run in audio time, so a day of traffic passes in minutes. Not part of
# the test suite (it runs for as long as asked):
#   tests/e2e/soak.sh [HOURS]          (default 24) in audio time
#   tests/e2e/soak.sh --real [MINUTES] (default 30) in real time, a row a minute
# A round that does not link is counted, not fatal: what is watched here is the
# processes' resources. Exit status 1 when a station's RSS after the last hour
# (minute) is more than 200 kB (E2E_SOAK_KB) above its RSS after the first one; a
# soak of one hour is measured from the end of its first round.
set -u
. "$(dirname "$0")/lib.sh"
clock=audio
if [ "${1:-}" = --real ]; then
  clock=real
  shift
fi
periods=${1:-$([ "$clock" = audio ] && echo 24 || echo 30)}
e2e_init --clock "$clock"
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000' 'SET DTM MODE ARQ'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

failed=0
soak_round() {
  local n=$1
  e2e_since A
  e2e_since B
  if e2e_call_and_link A BBB B AAA; then
    e2e_send A 'DTM'
    e2e_send A "SOAK ROUND $n DTM FROM AAA"
    e2e_send A '.'
    e2e_wait B "SOAK ROUND $n DTM FROM AAA" 40 > /dev/null 2>&1 || failed=$((failed + 1))
    e2e_wait A "$(e2e_event 'MSG SENT' BBB)" 30 > /dev/null 2>&1 || failed=$((failed + 1))
    e2e_send A 'CLEAR BBB'
    e2e_wait B "$(e2e_event 'CLEARED' AAA)|$(e2e_event 'TERMINATED' AAA)" 20 > /dev/null 2>&1
  else
    failed=$((failed + 1))
    e2e_send A 'KILL'
  fi
  e2e_sleep 2
  e2e_since B
  e2e_send A "AMD BBB \"SOAK AMD $n\""
  e2e_wait B "SOAK AMD $n" 40 > /dev/null 2>&1 || failed=$((failed + 1))
  e2e_sleep 2
  e2e_send A 'KILL'
  e2e_send B 'KILL'
  for s in A B; do
    e2e_send "$s" 'SAVE DATABASE'
    e2e_send "$s" 'LOAD DATABASE'
    e2e_send "$s" 'OWN'
  done
  e2e_sleep 2
}

e2e_soak "$periods" soak_round 2> "$E2E_DIR/soak.err"
rc=$?
echo "rounds with a step that failed (no link, text or AMD not received): $failed"
e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
[ "$rc" = 0 ] || e2e_fail "RSS grew by more than ${E2E_SOAK_KB:-200} kB after the first period"
e2e_log PASS
