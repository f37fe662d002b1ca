# Ten stations on one bus: AAA calls the net NETT of all ten. The nine members answer
# one after another, each in its own slot, in member order: no two transmissions
# overlap on the air. AAA prints a LINKED line for each responder and sends one
# acknowledgement to them all; each responder links with AAA on it.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
names=(A B C D E F G H I J)
members=""
for n in "${names[@]}"; do members+=" $n$n$n"; done
for n in "${names[@]}"; do
  e2e_station "$n" "ADD OWN $n$n$n" "ADD NET NETT$members" 'ADD CHANNELS 7000000'
done
e2e_start --snr 20

t0=$(e2e_now)
e2e_send A 'CALL NETT'
for n in "${names[@]:1}"; do
  e2e_wait A "$(e2e_event LINKED "$n$n$n")" 60 || e2e_fail "AAA did not hear $n$n$n answer"
done
for n in "${names[@]:1}"; do
  e2e_wait "$n" "$(e2e_event LINKED AAA)" 15 || e2e_fail "station $n was not acknowledged"
done
e2e_log "net of ten linked on every station $(e2e_since_s "$t0") s after the call"
e2e_sleep 1  # the key log closes a transmission 100 ms after its last sample

# One call and one acknowledgement from AAA, one response from each member.
[ "$(e2e_keyed A | wc -l)" = 2 ] || e2e_fail "AAA sent $(e2e_keyed A | wc -l) transmissions, not 2"
for n in "${names[@]:1}"; do
  [ "$(e2e_keyed "$n" | wc -l)" = 1 ] || e2e_fail "station $n sent $(e2e_keyed "$n" | wc -l) responses, not 1"
done
sort -k2,2n "$E2E_KEYLOG" | awk '
  NR > 1 && $2 <= end { printf "station %s at %s s overlaps station %s (until %s s)\n", $1, $2, who, end; bad = 1 }
  { end = $3; who = $1 }
  END { exit bad }' || e2e_fail "transmissions overlap"
order=$(sort -k2,2n "$E2E_KEYLOG" | awk '{ printf "%s ", $1 }')
[ "$order" = "1 2 3 4 5 6 7 8 9 10 1 " ] || e2e_fail "order on the air $order, not the call, the nine in member order, the ack"

for n in "${names[@]}"; do e2e_stop "$n" || e2e_fail "station $n exit status $?"; done
e2e_log PASS
