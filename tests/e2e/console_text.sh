# BBB's console is a terminal with its line editor. AAA links and sends a DTM,
# then clears the link: on BBB's screen the DTM's line naming AAA and its whole
# text are still there after the next event line (CLEARED), each on a line of
# its own, and the prompt never sat on the text.
set -u
. "$(dirname "$0")/lib.sh"
command -v script > /dev/null && command -v python3 > /dev/null || e2e_fail "needs script(1) and python3"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_station_tty B
e2e_start --snr 20

# The bus moves on AAA's lines: BBB's log is what script(1) copied from its
# terminal, some wall time after BBB wrote it, so a wait on it would stop the bus
# at a different sample from run to run. BBB's lines are looked for with the bus
# still, once AAA's show that they are due.
e2e_send A 'CALL BBB'
e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "AAA did not link with BBB"
e2e_sleep 3  # AAA's acknowledgement, on which BBB links
e2e_wait_wall B 'LINKED  \]\[AAA' 10 || e2e_fail "BBB did not link with AAA"
e2e_send A 'DTM'
e2e_send A 'GOOD EVENING BBB THIS IS AAA'
e2e_send A '.'
e2e_wait A "$(e2e_event 'MSG SENT' BBB)" 40 || e2e_fail "AAA got no acknowledgement"
e2e_wait_wall B 'GOOD EVENING BBB THIS IS AAA' 10 || e2e_fail "BBB did not get the DTM"
e2e_send A 'CLEAR BBB'
e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA did not clear"
e2e_sleep 3  # the end of AAA's clear, on which BBB clears
e2e_wait_wall B 'CLEARED \]\[AAA' 10 || e2e_fail "BBB did not see the clear"

screen=$(e2e_screen B)
printf '%s\n' "$screen" | grep -qE '^\[[0-9:]{8}\]\[[^]]*\]\[DTM\]\[AAA            \]$' ||
  e2e_fail "no line naming the DTM and AAA on BBB's screen: $screen"
printf '%s\n' "$screen" | grep -qx 'GOOD EVENING BBB THIS IS AAA' ||
  e2e_fail "the DTM's text is not whole on a line of its own on BBB's screen: $screen"
printf '%s\n' "$screen" | grep -qE '^\[[0-9:]{8}\]\[[^]]*\]\[CLEARED \]\[AAA            \]' ||
  e2e_fail "the CLEARED line is not on a line of its own on BBB's screen: $screen"
e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
