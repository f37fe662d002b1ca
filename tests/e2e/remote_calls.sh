# A remote-control client of AAA calls BBB and talks over the link: an "AMD:"
# line while not linked is kept and goes with the next "CALLTI:" call; BBB prints
# it and both stations link, and the client hears "LINKED". An "AMD:" line on the
# quiet link goes to BBB at once as an AMD on the link (BBB prints it and
# answers, AAA acknowledges, the client hears "SENT AMD"). "DISCONNECT" clears the link: both stations print CLEARED.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
CLIENT_PID=
trap 'rc=$?; [ -z "$CLIENT_PID" ] || kill "$CLIENT_PID" 2> /dev/null; e2e_cleanup $rc' EXIT
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_station_args A -P0
e2e_start --snr 20
port=$(grep -oE 'Remote control listening on 127\.0\.0\.1:[0-9]+' "$E2E_DIR/A.log" | grep -oE '[0-9]+$')
[ -n "$port" ] || e2e_fail "AAA did not start its remote interface"
exec {client}<> "/dev/tcp/127.0.0.1/$port" || e2e_fail "cannot connect to AAA's remote interface"
cat <&"$client" > "$E2E_DIR/client.log" &
CLIENT_PID=$!
# client_saw ERE: whether the client receives a line matching ERE within 5 s of the
# wall clock (the notices come as the stations' time runs: let it run first; the
# interface then sends them on a thread of its own).
client_saw() {
  local i
  for i in $(seq $((50 * E2E_SLOW))); do
    tr -d '\r' < "$E2E_DIR/client.log" | grep -qE -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
# remote LINE: sends the line and waits (wall clock) for its answer, OK.
remote() {
  local before i
  before=$(tr -d '\r' < "$E2E_DIR/client.log" | grep -cE '^(OK|ERROR.*)$')
  printf '%s\n' "$1" >&"$client"
  e2e_log "client -> $1"
  for i in $(seq $((50 * E2E_SLOW))); do
    [ "$(tr -d '\r' < "$E2E_DIR/client.log" | grep -cE '^(OK|ERROR.*)$')" -gt "$before" ] && break
    sleep 0.1
  done
  tr -d '\r' < "$E2E_DIR/client.log" | grep -E '^(OK|ERROR.*)$' | tail -1 | grep -qx OK
}
amd_line() { printf '^\\[[0-9:]{8}\\]\\[[^]]*\\]\\[AMD\\]\\[AAA            \\]\\[%s *\\]$' "$1"; }

remote 'AMD:SEE YOU AT SIX' || e2e_fail "AAA did not take the AMD"
remote 'CALLTI:BBB' || e2e_fail "AAA did not take the call"
e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "AAA did not link with BBB"
e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not link with AAA"
e2e_wait B "$(amd_line 'SEE YOU AT SIX')" 10 || e2e_fail "BBB did not print the AMD of the call"
e2e_sleep 1
client_saw '^LINKED$' || e2e_fail "the client did not hear LINKED"

e2e_since B
remote 'AMD:ON THE LINK' || e2e_fail "AAA did not take the AMD on the link"
e2e_wait B "$(amd_line 'ON THE LINK')" 20 || e2e_fail "BBB did not print the AMD sent on the link"
# BBB answers the frame on the link (Linked TWX) and AAA acknowledges.
e2e_sleep 8
client_saw '^SENT AMD$' || e2e_fail "the client was not told the AMD went"
[ "$(e2e_count B '\]\[(LINKED  |CLEARED )\]')" = 0 ] || e2e_fail "the AMD on the link changed the link"

e2e_sleep 1
remote 'DISCONNECT' || e2e_fail "AAA did not take DISCONNECT"
e2e_wait A "$(e2e_event CLEARED '@?@')" 20 || e2e_fail "AAA did not clear the link"
e2e_wait B "$(e2e_event CLEARED AAA)" 10 || e2e_fail "BBB did not see the clear"
[ "$(e2e_count A 'FAILED')" = 0 ] || e2e_fail "AAA printed FAILED"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
