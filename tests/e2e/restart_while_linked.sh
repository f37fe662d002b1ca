# AAA and BBB link; AAA exits while linked and starts again on the same folder
# (its CONFIG.DAT runs again and adds no second channel). BBB still holds the
# link, with Linked TWX off (frames on a link are not answered); AAA's first
# call links again, BBB answering it as a new link and saying LINKED again,
# and both stations then show the same state: LINKED. In audio time;
# restart_while_linked_real.sh runs the same in real time.
set -u
. "$(dirname "$0")/lib.sh"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"

# The scenario, once e2e_init has chosen the clock.
restart_while_linked() {
  e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
  e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
  "$CONFIG_SET" "$E2E_DIR/B" LinkedTwx=0 || e2e_fail "config_set B"
  e2e_start --snr 20

  e2e_individual_link

  e2e_stop A || e2e_fail "AAA exit status $?"
  e2e_restart A
  e2e_wait A '^\* CHANNEL 01 EXISTS: 7000000 Hz USB, NOT ADDED AGAIN$' 10 || e2e_fail "AAA's start-up file added the channel again"

  e2e_since B
  e2e_send A 'CALL BBB'
  e2e_wait A "$(e2e_event LINKED BBB)|$(e2e_event FAILED BBB)" 60 || e2e_fail "AAA's call did not end"
  [ "$(e2e_count A "$(e2e_event LINKED BBB)")" = 1 ] || e2e_fail "AAA did not link again on its first call"
  [ "$(e2e_count A "$(e2e_event FAILED BBB)")" = 0 ] || e2e_fail "AAA's call failed"
  # BBB answered it as a new link.
  e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not take the call as a new link"

  # The acknowledgement has been heard; then both show the same link state.
  e2e_sleep 3
  e2e_since A
  e2e_since B
  e2e_send A STATUS
  e2e_send B STATUS
  e2e_wait A '\]\[LINKED +\]\[' 10 || e2e_fail "AAA does not show LINKED"
  e2e_wait B '\]\[LINKED +\]\[' 10 || e2e_fail "BBB does not show LINKED"

  e2e_stop A || e2e_fail "AAA exit status $?"
  e2e_stop B || e2e_fail "BBB exit status $?"
}

[ "${BASH_SOURCE[0]}" = "$0" ] || return 0
e2e_init --clock audio
restart_while_linked
e2e_log PASS
