# AAA types a text for BBB with no link up: queued delivery calls BBB, sends
# the text over the FS-1052 data link once linked, and clears the link when
# the data link confirms it. BBB prints the text once.
set -u
. "$(dirname "$0")/lib.sh"
: "${DATALINK_SETUP:=$(dirname "$CHANSIM")/datalink_setup}"
[ -x "$DATALINK_SETUP" ] || e2e_fail "no set-up tool at $DATALINK_SETUP (build first, or set DATALINK_SETUP)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
for s in A B; do
  "$DATALINK_SETUP" "$E2E_DIR/$s" MODEM=LINKED MODE=FS1052 > /dev/null || e2e_fail "cannot set up station $s"
done
e2e_start --snr 15

e2e_send A 'FS1052 BRD BBB'
e2e_send A 'QUEUED WHILE NO LINK WAS UP, DELIVERED BY THE CALL IT MADE'
e2e_send A '.'
e2e_wait A "$(e2e_event CALLING BBB)" 20 || e2e_fail "AAA did not call BBB for the queued text"
e2e_wait A "$(e2e_event LINKED BBB)|$(e2e_event FAILED BBB)" 60 || e2e_fail "AAA's call ended neither way"
[ "$(e2e_count A "$(e2e_event LINKED BBB)")" = 1 ] || e2e_fail "AAA's call for the queued text failed"
e2e_wait B 'QUEUED WHILE NO LINK WAS UP' 180 || e2e_fail "BBB did not print the queued text"
e2e_wait A '\]\[FS-1052 Message Confirm ID [0-9]+ BBB\]' 120 || e2e_fail "AAA got no confirmation"
# Delivery is done with BBB: the link is cleared.
e2e_wait B "$(e2e_event CLEARED AAA)" 60 || e2e_fail "the link was not cleared after the delivery"
e2e_sleep 2
[ "$(e2e_count B 'QUEUED WHILE NO LINK WAS UP')" = 1 ] || e2e_fail "BBB printed the text more than once"
[ "$(e2e_count A "$(e2e_event CALLING BBB)")" = 1 ] || e2e_fail "AAA called BBB more than once"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
