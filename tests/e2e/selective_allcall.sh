# AAA sends a selective allcall to the stations whose address ends in B (@B@) on its
# channel 1, with an AMD: it links at once without a response (LINKED with "@?@").
# BBB, answering allcalls, prints the AMD and links with AAA; CCC (answering
# allcalls, but not ending in B) ignores the call; DDB (ending in B, but not
# answering allcalls) shows it as a call between others. Nobody answers it.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ENABLE ALLCALL' 'ADD CHANNELS 7000000'
e2e_station C 'ADD OWN CCC' 'ENABLE ALLCALL' 'ADD CHANNELS 7000000'
e2e_station D 'ADD OWN DDB' 'DISABLE ALLCALL' 'ADD CHANNELS 7000000'
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A 'SELECTIVE ALLCALL B 1 "MEET ON TWO"'
e2e_wait A "$(e2e_event CALLING '@B@')" 5 || e2e_fail "AAA did not call @B@"
e2e_wait A "$(e2e_event LINKED '@?@')" 30 || e2e_fail "AAA did not link on its allcall"
e2e_wait B '^\[[0-9:]{8}\]\[[^]]*\]\[AMD\]\[AAA            \]\[MEET ON TWO *\]$' 10 ||
  e2e_fail "BBB did not print the AMD"
e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not link with AAA"
e2e_log "selective allcall linked $(e2e_since_s "$t0") s after it was sent"
e2e_sleep 5
[ "$(e2e_count C '\]\[(LINKED  |AMD|TO )\]')" = 0 ] || e2e_fail "CCC took a call for @B@"
e2e_wait D '^\[[0-9:]{8}\]\[[^]]*\]\[TO \]\[@B@            \]\[TIS\]\[AAA            \]\[AL0\] BER [0-9]+ SN [0-9]+ \[AMD\]MEET ON TWO *$' 1 ||
  e2e_fail "DDB did not show the allcall as a call between others"
[ "$(e2e_count D '\]\[(LINKED  |AMD)\]')" = 0 ] || e2e_fail "DDB took the allcall with allcalls disabled"
[ "$(e2e_keyed A | wc -l)" = 1 ] || e2e_fail "AAA sent $(e2e_keyed A | wc -l) transmissions, not 1"
[ -z "$(e2e_keyed B)$(e2e_keyed C)$(e2e_keyed D)" ] || e2e_fail "the allcall was answered"

for n in A B C D; do e2e_stop $n || e2e_fail "station $n exit status $?"; done
e2e_log PASS
