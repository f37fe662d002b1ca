# What only the desktop window offers, on the air. AAA is the desktop program (its
# window offscreen, used as an operator uses it: tools/desktop/desktop_station.cpp),
# BBB a headless station. The radio panel's SCAN button starts scanning and stops
# it again (the console says so each time). The popup menu's Rapid Call calls the
# rapid-call address,
# BBB: both link. The data bar's SEND RPT sends the position report on the link:
# BBB prints it as an AMD with its CRC checked and nobody answers. After a clear,
# the DTM dialog with "Terminate when done" calls BBB, sends the message and, once
# BBB has acknowledged it (MSG SENT), clears the link: both print CLEARED. Linked
# again, with BBB gone off the air, the data bar's RESET MODEM gives up a DTM
# waiting for its acknowledgement (DTM FAIL). The
# desktop program runs on the wall clock, so this scenario runs in real time.
set -u
. "$(dirname "$0")/lib.sh"
: "${KESTREL_DESKTOP:=$E2E_ROOT/build/tests/e2e/desktop_station}"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$KESTREL_DESKTOP" ] || e2e_fail "no desktop station at $KESTREL_DESKTOP (build first, or set KESTREL_DESKTOP)"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"
e2e_init
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000' 'SET REPORT TEXT "AAA AT HOME"' \
  'SET DTM MODE ARQ'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ENABLE ALLCALL' 'ADD CHANNELS 7000000'
# The folder's database is there before the window opens: no first-run prompt.
"$CONFIG_SET" "$E2E_DIR/A" RapidCallAddress=BBB > /dev/null || e2e_fail "config_set A"
e2e_station_program A "$KESTREL_DESKTOP"
e2e_start --snr 20
# Window ids: the Tools menu's Radio Control 32853 and its panel 204 (SCAN 1276),
# the popup's Rapid Call 32925, the data bar's SEND RPT button 1492, the Data
# menu's DTM MSG 32817 and its dialog 175 (address 1103, message 1150, "Terminate
# when done" 1290).
for what in STARTED STOPPED; do
  e2e_send A '!DIALOG 204|C1276|CANCEL'
  e2e_send A '!RUN 32853'
  e2e_wait A "^\\[[0-9:]{8}\\]\\[FRQ 07000000\\]\\[SCANNING $what\\]$" 5 || e2e_fail "the panel's SCAN did not say SCANNING $what"
done
t0=$(e2e_now)
e2e_send A '!RUN 32925'
e2e_wait A "$(e2e_event CALLING BBB)" 5 || e2e_fail "AAA's rapid call did not call BBB"
e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "AAA did not link with BBB"
e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not link with AAA"
e2e_log "rapid call linked $(e2e_since_s "$t0") s after it was chosen"
e2e_sleep 2

keyed=$(wc -l < "$E2E_KEYLOG")
e2e_send A '!BAR C1492'
e2e_wait B '^\[[0-9:]{8}\]\[[^]]*\]\[AMD\]\[AAA            \]\[AAA AT HOME *\]\[CRC OK\]$' 20 ||
  e2e_fail "BBB did not print the report"
e2e_sleep 3
[ "$(tail -n +"$((keyed + 1))" "$E2E_KEYLOG" | awk '{ printf "%s", $1 }')" = 1 ] ||
  e2e_fail "the report was not one frame of AAA's, unanswered"
[ "$(e2e_count A '\]\[(CLEARED |FAILED  |TIME OUT)\]')$(e2e_count B '\]\[(CLEARED |TIME OUT)\]')" = 00 ] ||
  e2e_fail "the report changed the link"

e2e_send A 'CLEAR BBB'
e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA did not clear"
e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the clear"
e2e_sleep 2

for n in A B; do e2e_since $n; done
e2e_send A '!DIALOG 175|T1103=BBB|T1150=TERMINATE WHEN DONE|C1290|OK'
e2e_send A '!RUN 32817'
e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "the DTM dialog did not link AAA with BBB"
e2e_wait B '^\[[0-9:]{8}\]\[[^]]*\]\[DTM\]\[AAA            \]' 30 || e2e_fail "BBB did not receive the DTM"
e2e_wait B '^TERMINATE WHEN DONE$' 5 || e2e_fail "BBB did not print the DTM's text"
e2e_wait A "$(e2e_event 'MSG SENT' BBB)" 30 || e2e_fail "AAA did not report the DTM sent"
e2e_wait A "$(e2e_event CLEARED BBB)" 20 || e2e_fail "AAA did not clear the link after the message"
e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the clear after the message"
[ "$(e2e_count A 'FAILED')" = 0 ] || e2e_fail "AAA printed FAILED"

# The data bar's RESET MODEM (1485) gives up a message in flight: linked again,
# BBB goes off the air, and AAA's DTM waits for an acknowledgement that never
# comes (30 tries); the reset reports it failed at once.
e2e_sleep 2
for n in A B; do e2e_since $n; done
e2e_send A '!RUN 32925'
e2e_wait A "$(e2e_event LINKED BBB)" 40 || e2e_fail "AAA did not link with BBB again"
e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not link with AAA again"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_since A
keyed=$(e2e_keyed A | wc -l)
e2e_send A 'DTM'
e2e_send A 'NOBODY HEARS THIS'
e2e_send A '.'
for _ in $(seq $((200 * E2E_SLOW))); do
  [ "$(e2e_keyed A | wc -l)" -gt "$keyed" ] && break
  sleep 0.1
done
[ "$(e2e_keyed A | wc -l)" -gt "$keyed" ] || e2e_fail "AAA did not send the DTM"
e2e_send A '!BAR C1485'
e2e_wait A '^\[[0-9:]{8}\]\[[^]]*\]\[DTM FAIL\]$' 5 || e2e_fail "RESET MODEM did not give up the DTM in flight"
[ "$(e2e_count A 'MSG SENT')" = 0 ] || e2e_fail "AAA reported the DTM sent"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_log PASS
