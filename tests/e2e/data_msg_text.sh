# AAA links with BBB and types a DTM with acknowledgement, then a DBM without:
# BBB prints each text once, AAA reports each message sent to BBB once.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
e2e_start --snr 20

e2e_send A 'CALL BBB'
e2e_wait A "$(e2e_event LINKED BBB)" 30 || e2e_fail "AAA did not link with BBB"
e2e_wait B "$(e2e_event LINKED AAA)" 10 || e2e_fail "BBB did not link with AAA"

e2e_send A 'SET DTM MODE ARQ'
e2e_send A 'DTM'
e2e_send A 'HELLO BBB THIS IS AAA WITH A DTM'
e2e_send A '.'
e2e_wait B 'HELLO BBB THIS IS AAA WITH A DTM' 40 || e2e_fail "BBB did not print the DTM"
# MSG SENT comes with the acknowledgement.
e2e_wait A "$(e2e_event 'MSG SENT' BBB)" 30 || e2e_fail "AAA got no acknowledgement"

e2e_send A 'DBM'
e2e_send A 'AND NOW A DATA BLOCK MESSAGE FROM AAA TO BBB'
e2e_send A '.'
e2e_wait B 'AND NOW A DATA BLOCK MESSAGE FROM AAA TO BBB' 40 || e2e_fail "BBB did not print the DBM"
e2e_wait A "$(e2e_event 'MSG SENT' BBB)" 30 2 || e2e_fail "AAA did not report the DBM sent"
e2e_sleep 3
[ "$(e2e_count B 'HELLO BBB THIS IS AAA WITH A DTM')" = 1 ] || e2e_fail "BBB printed the DTM more than once"
[ "$(e2e_count B 'AND NOW A DATA BLOCK MESSAGE')" = 1 ] || e2e_fail "BBB printed the DBM more than once"
[ "$(e2e_count A 'FAIL')" = 0 ] || e2e_fail "AAA reported a failure"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
