# Both stations with AQC-ALE enabled link; then one of them starts again while the
# other still holds the link. BBB, started again, calls AAA: AAA answers it as a new
# link and both print AQC LINKED. AAA is then started again and BBB, still linked,
# types CALL AAA: the call goes in AQC-ALE call form, the new AAA answers it and both
# print AQC LINKED; a CALL typed while both hold the link links again the same way.
# Each time both end in LINKED IDLE, nothing FAILED, and an AMD then crosses.
set -u
. "$(dirname "$0")/lib.sh"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
"$CONFIG_SET" "$E2E_DIR/A" AqcEnabled=1 || e2e_fail "config_set A"
"$CONFIG_SET" "$E2E_DIR/B" AqcEnabled=1 || e2e_fail "config_set B"
e2e_start --snr 15 --seed 3

aqc_linked() { printf '\\]\\[AQC LINKED  \\]\\[%-6s\\] *$' "$1"; }
linked_status='^\[FRQ [0-9]+ [A-Z]+\]\[LINKED +\]'

# CALLER CALLED CALLER_NAME CALLED_NAME WHAT: the caller types CALL, both link.
relink() {
  e2e_since "$1"
  e2e_since "$2"
  e2e_send "$1" "CALL $4"
  e2e_wait "$1" "$(aqc_linked "$4")|\\]\\[FAILED  \\]" 40 || e2e_fail "$5: $3's call did not end"
  [ "$(e2e_count "$1" "$(aqc_linked "$4")")" = 1 ] || e2e_fail "$5: $3 did not link with $4"
  e2e_wait "$2" "$(aqc_linked "$3")" 10 || e2e_fail "$5: $4 did not take the call as a new link"
  e2e_sleep 2
  e2e_send "$1" STATUS
  e2e_send "$2" STATUS
  e2e_wait "$1" "$linked_status" 5 || e2e_fail "$5: $3 is not in LINKED IDLE"
  e2e_wait "$2" "$linked_status" 5 || e2e_fail "$5: $4 is not in LINKED IDLE"
  for s in "$1" "$2"; do
    [ "$(e2e_count "$s" 'FAILED|NO HANDSHAKE')" = 0 ] || e2e_fail "$5: station $s printed a failure"
  done
}

relink A B AAA BBB "first link"

e2e_stop B || e2e_fail "BBB exit status $?"
e2e_restart B
relink B A BBB AAA "BBB started again"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_restart A
relink B A BBB AAA "AAA started again"

relink A B AAA BBB "both linked"

e2e_since B
e2e_send A 'AMD BBB "STILL HERE"'
e2e_wait B '\]\[AMD\]\[AAA   \]\[STILL HERE *\]\[CRC OK\]' 20 || e2e_fail "BBB did not print AAA's AMD on the link"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
