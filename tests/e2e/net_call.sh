# AAA calls the net NETA (AAA BBB CCC DDD). The three members answer one after
# another, each in its own slot: no two responses overlap on the air. AAA prints a
# LINKED line for each responder and sends one acknowledgement to them all; each
# responder links with AAA on it.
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
sort -k2,2n "$E2E_KEYLOG" | awk '
  NR > 1 && $2 <= end { printf "station %s at %s s overlaps station %s (until %s s)\n", $1, $2, who, end; bad = 1 }
  { end = $3; who = $1 }
  END { exit bad }' || e2e_fail "transmissions overlap"
# The responses come in member order, between the call and the acknowledgement.
order=$(sort -k2,2n "$E2E_KEYLOG" | awk '{ printf "%s", $1 }')
[ "$order" = 12341 ] || e2e_fail "order on the air $order, not 12341 (call, BBB, CCC, DDD, ack)"

for n in A B C D; do e2e_stop $n || e2e_fail "station $n exit status $?"; done
e2e_log PASS
