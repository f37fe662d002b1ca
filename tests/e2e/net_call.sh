# AAA calls the net NETA (AAA BBB CCC DDD). The three members answer one after
# another, each in its own slot: no two responses overlap on the air. AAA prints a
# LINKED line for each responder and sends one acknowledgement to them all; each
# responder links with AAA on it.
# Then on the link AAA sends an AMD to the net: the frame goes to the linked
# stations, who answer in the slots of a call to several stations (the last listed
# first); AAA prints RESPOND for each and acknowledges them all at the end of its
# wait, within theirs: every member prints the AMD and nothing more, and AAA
# takes the exchange for no new link (LINKED.DAT does not run again). A second AMD
# whose sender goes off the air as the first answer comes: every member answers, waits
# for the acknowledgement that never comes, says NO HANDSHAKE RECEIVED and stays
# linked.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
net='ADD NET NETA AAA BBB CCC DDD'
e2e_station A 'ADD OWN AAA' "$net" 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' "$net" 'ADD CHANNELS 7000000'
e2e_station C 'ADD OWN CCC' "$net" 'ADD CHANNELS 7000000'
e2e_station D 'ADD OWN DDD' "$net" 'ADD CHANNELS 7000000'
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A 'CALL NETA'
for s in BBB CCC DDD; do
  e2e_wait A "$(e2e_event LINKED $s)" 40 || e2e_fail "AAA did not hear $s answer"
done
for n in B C D; do
  e2e_wait $n "$(e2e_event LINKED AAA)" 15 || e2e_fail "station $n was not acknowledged"
done
e2e_log "net linked on all four stations $(e2e_since_s "$t0") s after the call"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample

# One call and one acknowledgement from AAA, one response from each member.
[ "$(e2e_keyed A | wc -l)" = 2 ] || e2e_fail "AAA sent $(e2e_keyed A | wc -l) transmissions, not 2"
for n in B C D; do
  [ "$(e2e_keyed $n | wc -l)" = 1 ] || e2e_fail "station $n sent $(e2e_keyed $n | wc -l) responses, not 1"
done
# Sorted by start, every transmission ends before the next begins.
no_overlap() {
  sort -k2,2n "$E2E_KEYLOG" | awk '
    NR > 1 && $2 <= end { printf "station %s at %s s overlaps station %s (until %s s)\n", $1, $2, who, end; bad = 1 }
    { end = $3; who = $1 }
    END { exit bad }'
}
no_overlap || e2e_fail "transmissions overlap"
# The responses come in member order, between the call and the acknowledgement.
order=$(sort -k2,2n "$E2E_KEYLOG" | awk '{ printf "%s", $1 }')
[ "$order" = 12341 ] || e2e_fail "order on the air $order, not 12341 (call, BBB, CCC, DDD, ack)"

# An AMD to the net on the link.
for n in A B C D; do e2e_since $n; done
e2e_send A 'AMD NETA "NET NEWS"'
for s in DDD CCC BBB; do
  e2e_wait A "$(e2e_event RESPOND $s)" 30 || e2e_fail "AAA did not print RESPOND for $s"
done
amd='^\[[0-9:]{8}\]\[[^]]*\]\[AMD\]\[AAA            \]\[NET NEWS *\]$'
for n in B C D; do
  e2e_wait $n "$amd" 5 || e2e_fail "station $n did not print the AMD"
done
# The acknowledgement comes within every member's wait: they stay quiet.
links='\]\[(LINKED  |CLEARED |TIME OUT|FAILED  )\]'
e2e_sleep 15
order=$(sort -k2,2n "$E2E_KEYLOG" | awk 'NR > 5 { printf "%s", $1 }')
[ "$order" = 14321 ] || e2e_fail "order on the air $order, not 14321 (AMD, DDD, CCC, BBB, ack)"
no_overlap || e2e_fail "transmissions overlap"
for n in B C D; do
  [ "$(e2e_count $n 'NO HANDSHAKE RECEIVED')" = 0 ] || e2e_fail "station $n missed the acknowledgement"
  [ "$(e2e_count $n "$links")" = 0 ] || e2e_fail "station $n left or joined a link again"
done
[ "$(e2e_count A "$links|NO HANDSHAKE")" = 0 ] || e2e_fail "AAA reported more than the responses"
# An exchange on the link is no new link: LINKED.DAT does not run again.
[ "$(e2e_count A 'FILE NOT FOUND LINKED.DAT')" = 0 ] || e2e_fail "AAA ran LINKED.DAT again for its AMD on the link"

# A second AMD whose sender goes off the air as the first answer comes.
for n in A B C D; do e2e_since $n; done
e2e_send A 'AMD NETA "NO ACK"'
e2e_wait A "$(e2e_event RESPOND DDD)" 30 || e2e_fail "AAA did not hear DDD answer the second AMD"
e2e_stop A || e2e_fail "AAA exit status $?"
for n in B C D; do
  e2e_wait $n '^\[[0-9:]{8}\] \* NO HANDSHAKE RECEIVED$' 20 || e2e_fail "station $n did not give up waiting"
done
e2e_sleep 5
for n in B C D; do
  [ "$(e2e_count $n "$links")" = 0 ] || e2e_fail "station $n did not stay linked"
done
# Each member answered the second AMD once and then stayed quiet.
order=$(sort -k2,2n "$E2E_KEYLOG" | awk 'NR > 10 { printf "%s", $1 }')
[ "$order" = 1432 ] || e2e_fail "order on the air $order, not 1432 (AMD, DDD, CCC, BBB)"
e2e_since B
e2e_send B LINKED
e2e_wait B '^\[AAA +\]$' 5 || e2e_fail "BBB no longer lists AAA as linked"

for n in B C D; do e2e_stop $n || e2e_fail "station $n exit status $?"; done
e2e_log PASS
