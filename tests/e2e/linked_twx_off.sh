# AAA and BBB link with Linked TWX off at both ends, so a frame on the link waits
# for no answer. Each frame AAA sends on the link ends its exchange as any
# exchange on a link ends: a CLEAR typed while the frame is on the air goes once
# it has been sent, and no frame is taken for a new link (LINKED.DAT runs once
# per link). Frames: an AMD to BBB, then, on a second link, an AMD to every
# station (@?@). In audio time.
set -u
. "$(dirname "$0")/lib.sh"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
"$CONFIG_SET" "$E2E_DIR/A" LinkedTwx=0 || e2e_fail "config_set A"
"$CONFIG_SET" "$E2E_DIR/B" LinkedTwx=0 || e2e_fail "config_set B"
e2e_start --snr 20

linked_dat_runs() { e2e_count A 'FILE NOT FOUND LINKED.DAT'; }

# LINE TEXT: AAA links, sends the frame of LINE, and 0.5 s later, while that
# frame is on the air, types CLEAR BBB; BBB shows TEXT (as an AMD to it, or in
# the line of a frame to others: BBB answers no allcall), both show CLEARED.
frame_then_clear() {
  e2e_since A
  e2e_since B
  e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"
  e2e_sleep 3
  e2e_send A "$1"
  e2e_sleep 0.5
  e2e_send A 'CLEAR BBB'
  e2e_wait B "$2" 20 || e2e_fail "BBB did not print the text of '$1'"
  e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA's clear typed during '$1' did not go"
  e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the clear typed during '$1'"
  [ "$(linked_dat_runs)" = 1 ] || e2e_fail "AAA ran LINKED.DAT $(linked_dat_runs) times for one link with '$1'"
  e2e_sleep 3
  e2e_send A STATUS
  e2e_wait A '\]\[(STOPPED|SCANNING) *\]\[' 10 || e2e_fail "AAA does not show the link down after the clear"
}

frame_then_clear 'AMD BBB "ONE FRAME"' 'ONE FRAME'
frame_then_clear 'AMD @?@ "TO EVERY STATION"' 'TO EVERY STATION'

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
