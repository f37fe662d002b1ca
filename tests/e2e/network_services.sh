# AAA's remote interface and mail gateway driven hard while it calls BBB and
# saves: a remote line every 10 ms (settings, own address, CMD lines), SMTP
# HELO and RSET back to back, five database saves a second on the console,
# and CALLTI lines while the call is under way. Every line is answered and
# the station ends cleanly; under ThreadSanitizer (make test-tsan-e2e) a race
# would end it with a report instead.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
printf 'smtp-port 0\npop3-port 0\n' > "$E2E_DIR/A/gateways.conf"
mkdir -p "$E2E_DIR/A/email"
printf 'hq.net BBB\n' > "$E2E_DIR/A/email/mroute.txt"
"$(dirname "$CHANSIM")/config_set" "$E2E_DIR/A" MailGatewayEnabled=1 > /dev/null ||
  e2e_fail "config_set could not switch the mail gateway on"
e2e_station_args A -P0
command -v python3 > /dev/null || e2e_fail "python3 is not installed (scripts/install-deps installs it)"

cat > "$E2E_DIR/driver.py" << 'EOF'
import socket, sys, threading, time
remote_port, smtp_port, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
end = time.time() + seconds
counts = {'sent': 0, 'ok': 0, 'error': 0, 'smtp': 0, 'smtp_bad': 0}
lines = [b'LINKTIMEOUT:300\n', b'WAITRX:5\n', b'RXAUTOFILL:1\n', b'RXAUTOFILL:0\n', b'SELF00:AAA\n',
         b'TXSILENT:0\n', b'CMD STATUS\n', b'LQA\n', b'CMD MYADDRESS\n', b'AMD:HELLO\n']

r = socket.create_connection(('127.0.0.1', remote_port))
def read_remote():
    data = b''
    r.settimeout(1)
    while time.time() < end + 15:
        try:
            chunk = r.recv(65536)
        except socket.timeout:
            if counts['ok'] + counts['error'] >= counts['sent'] and time.time() > end:
                break
            continue
        if not chunk:
            break
        data += chunk
        while b'\r' in data:
            line, data = data.split(b'\r', 1)
            counts['ok'] += line == b'OK\n' or line == b'READY\n'
            counts['error'] += line.startswith(b'ERROR')
reader = threading.Thread(target=read_remote)
reader.start()

def smtp():
    while time.time() < end:
        s = socket.create_connection(('127.0.0.1', smtp_port))
        f = s.makefile('rb')
        f.readline()
        # A connection takes 20 commands without a mail: a new one after 18.
        for _ in range(9):
            if time.time() >= end:
                break
            s.sendall(b'HELO driver\r\nRSET\r\n')
            for _ in range(2):
                counts['smtp' if f.readline().startswith(b'250 ') else 'smtp_bad'] += 1
        s.sendall(b'QUIT\r\n')
        f.readline()
        s.close()
mail = threading.Thread(target=smtp)
mail.start()

# A line every 10 ms while at most 20 wait for their answers: the station
# runs a client's lines at the pace their answers go out.
start = time.time()
calls = [1.0, 3.0, 5.0]
i = 0
while time.time() < end:
    if counts['sent'] - counts['ok'] - counts['error'] >= 20:
        time.sleep(0.01)
        continue
    if calls and time.time() - start >= calls[0]:
        r.sendall(b'CALLTI:BBB\n' if len(calls) != 2 else b'CALLTW:BBB\n')
        calls.pop(0)
        counts['sent'] += 1
    r.sendall(lines[i % len(lines)])
    counts['sent'] += 1
    i += 1
    time.sleep(0.01)
mail.join()
reader.join()
print('remote lines sent %(sent)d, answered OK %(ok)d, ERROR %(error)d; SMTP commands %(smtp)d, not 250 %(smtp_bad)d'
      % counts)
sys.exit(0 if counts['ok'] + counts['error'] == counts['sent'] and counts['smtp'] > 0 and counts['smtp_bad'] == 0
         else 1)
EOF

e2e_start --snr 20
remote=$(grep -oE 'Remote control listening on 127\.0\.0\.1:[0-9]+' "$E2E_DIR/A.log" | grep -oE '[0-9]+$')
smtp=$(grep -oE 'SMTP listening on 127\.0\.0\.1:[0-9]+' "$E2E_DIR/A.log" | grep -oE '[0-9]+$')
[ -n "$remote" ] && [ -n "$smtp" ] || e2e_fail "AAA did not start its remote interface and SMTP server"

seconds=$((8 * E2E_SLOW))
python3 "$E2E_DIR/driver.py" "$remote" "$smtp" "$seconds" > "$E2E_DIR/driver.out" 2>&1 &
driver=$!
for _ in $(seq $((seconds * 5))); do
  printf 'SAVE DATABASE\n' >&"${E2E_FD[A]}"
  sleep 0.2
done
wait "$driver"
rc=$?
cat "$E2E_DIR/driver.out" >&2
tsan_report() {
  grep -q 'ThreadSanitizer' "$E2E_DIR/A.err" 2> /dev/null || return 0
  sed -n '1,60p' "$E2E_DIR/A.err" >&2
  e2e_fail "ThreadSanitizer reported on AAA"
}
tsan_report
[ "$rc" = 0 ] || e2e_fail "the remote and SMTP clients did not get every answer"
# The calls went out while the lines kept coming.
[ "$(e2e_count A "$(e2e_event CALLING BBB)")" -ge 1 ] || e2e_fail "AAA never called BBB"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
tsan_report
e2e_log PASS
