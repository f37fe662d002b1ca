# restart_while_linked.sh in real time: the channel simulator keeps the wall clock
# while AAA is away and takes it back at once when it starts again.
. "$(dirname "$0")/restart_while_linked.sh"
e2e_init
restart_while_linked
e2e_log PASS
