// The station program's network servers against clients that hold them:
// real clients (Python's socket, smtplib and poplib) on loopback, the limits
// set short in gateways.conf. A client that comes while another is served is
// told so at once and what it sent is never run; the holder is closed by its
// limit and the next client is served.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "../core/db/db_test_util.h"
#include "../datalink/gateway_test_util.h"
#include "../required_tools.h"
#include "core/db/db.h"

namespace {

using Clock = std::chrono::steady_clock;

// The holders, as many as the server serves at once (silent, byte: one byte
// every 0.2 s and never a line end, lines: a whole line every 0.2 s, data: a
// mail that never ends, noread: a line every 50 ms and no read) and the client
// that wants the server after them. Prints "key=value" lines.
const char kHolders[] = R"(import smtplib, socket, sys, threading, time
kind, service, port, deadline = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
holders = int(sys.argv[5])
# 'outlast': the holders go on after the next client was served, until closed.
outlast = len(sys.argv) > 6 and sys.argv[6] == 'outlast'

def connect(rcvbuf=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.connect(('127.0.0.1', port))
    return s

def read_until(s, end, timeout):
    s.settimeout(timeout)
    data = b''
    try:
        while end not in data:
            chunk = s.recv(4096)
            if not chunk:
                return data, True
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return data, False

stop = threading.Event()
connected = threading.Semaphore(0)
held = []

def hold():
    s = connect(4096 if kind == 'noread' else None)
    t0 = time.time()
    connected.release()
    last = b''
    step = 0.05 if kind == 'noread' else 0.2
    if service == 'smtp':
        read_until(s, b'\r\n', 2)
        if kind == 'data':
            s.sendall(b'HELO holder\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\n')
    closed = False
    while not stop.is_set() and not closed:
        try:
            if kind == 'byte':
                s.sendall(b'N')
            elif kind == 'lines':
                s.sendall(b'LQA\n' if service == 'remote' else b'NOOP\r\n')
            elif kind == 'data':
                s.sendall(b'a line of a mail that never ends\r\n')
            elif kind == 'noread':
                s.settimeout(step)
                s.send(b'CMD HELP\n')
        except socket.timeout:
            pass
        except OSError:
            closed = True
            break
        if kind == 'noread':
            time.sleep(step)
            continue
        got, closed = read_until(s, b'\x00', step)
        last = (last + got)[-200:]
    lines = last.replace(b'\r', b'').split(b'\n')
    held.append((time.time() - t0 if closed else -1, ([l for l in lines if l] or [b''])[-1].decode()))
    s.close()

threads = [threading.Thread(target=hold) for _ in range(holders)]
start = time.time()
for h in threads:
    h.start()
# The holders' connections are in the queue first: they are served first.
for h in threads:
    connected.acquire(timeout=10)
time.sleep(0.1)

t = time.time()
if service == 'remote':
    w = connect()
    w.sendall(b'CMD ADD OWN WAITER\n')
    line, _ = read_until(w, b'\r', 3)
    _, gone = read_until(w, b'\x00', 3)
else:
    try:
        smtplib.SMTP('127.0.0.1', port, timeout=3)
        line, gone = b'greeted', False
    except smtplib.SMTPConnectError as e:
        line, gone = ('%d %s' % (e.smtp_code, e.smtp_error.decode())).encode(), True
print('busy_line=%s' % line.decode().replace('\n', '\\n').replace('\r', '\\r'))
print('busy_ms=%d' % ((time.time() - t) * 1000))
print('busy_closed=%d' % gone)

served = -1
while time.time() - start < deadline:
    try:
        if service == 'remote':
            c = connect()
            c.sendall(b'LQA\n')
            got, _ = read_until(c, b'\r', 2)
            if got.startswith(b'OK'):
                served = time.time() - start
                c.sendall(b'CMD OWN\n')
                own, _ = read_until(c, b'OK\n\r', 5)
                print('waiter_ran=%d' % (b'WAITER' in own))
                c.close()
                break
            c.close()
        else:
            with smtplib.SMTP('127.0.0.1', port, timeout=3) as c:
                refused = c.sendmail('op@local', ['ops@hq.net'], b'Subject: after the holder\r\n\r\nhello\r\n')
                served = time.time() - start
                print('mail_refused=%d' % len(refused))
                break
    except (smtplib.SMTPConnectError, smtplib.SMTPServerDisconnected, ConnectionError):
        pass
    time.sleep(0.2)
print('served_s=%.2f' % served)
if outlast:
    for h in threads:
        h.join(max(0.0, deadline - (time.time() - start)))
stop.set()
for h in threads:
    h.join()
closed = [c for c, _ in held]
print('holder_closed_s=%.2f' % (min(closed) if closed and -1 not in closed else -1))
print('holder_last_lines=%s' % '|'.join(sorted(set(l for _, l in held))))
)";

// Ten mails of 10 MB of 8-bit text, each refused as too large.
const char kBigMails[] = R"(import smtplib, sys
body = bytes((0x80 + i % 0x7f) if i % 80 else 0x0a for i in range(10 * 1024 * 1024))
refused = 0
for n in range(10):
    with smtplib.SMTP('127.0.0.1', int(sys.argv[1]), timeout=60) as s:
        try:
            s.sendmail('op@local', ['ops@hq.net'], b'Subject: big\r\n\r\n' + body)
        except smtplib.SMTPDataError as e:
            refused += e.smtp_code == 552
print('refused=%d' % refused)
)";

// Wrong passwords: three on one connection (then it is closed), one more on
// the next. Prints how long each answer took, in ms.
const char kGuesses[] = R"(import poplib, sys, time
port = int(sys.argv[1])
def guess(p, word):
    t = time.time()
    try:
        p.user('operator')
        p.pass_(word)
        ok = 'ok'
    except poplib.error_proto:
        ok = 'refused'
    return '%s:%d' % (ok, (time.time() - t) * 1000)
p = poplib.POP3('127.0.0.1', port, timeout=10)
print('first', *[guess(p, 'guess%d' % i) for i in range(3)])
try:
    p.noop()
    print('after3 open')
except (poplib.error_proto, OSError, EOFError):
    print('after3 closed')
p = poplib.POP3('127.0.0.1', port, timeout=10)
print('second', guess(p, 'guess4'))
)";

// The name the station's SMTP replies give: this machine's.
std::string HostName() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name[0] ? name : "localhost";
}

// Password guessers beside the owner: one from 127.0.0.3, one from a new
// address of 127.0.1.x for each connection, each making its guesses one after
// the other as the answers come (three per connection), while the owner logs
// in with poplib from 127.0.0.1 every `interval` seconds, `logins` times.
const char kGuessersAndOwner[] = R"(import poplib, socket, sys, threading, time
port, interval, logins = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
stop = threading.Event()
guesses = {'fixed': 0, 'rotating': 0}

def line(s):
    data = b''
    while not data.endswith(b'\n'):
        c = s.recv(1)
        if not c:
            raise EOFError
        data += c
    return data

def guesser(kind):
    n = 0
    while not stop.is_set():
        n += 1
        source = '127.0.0.3' if kind == 'fixed' else '127.0.1.%d' % (n % 250 + 1)
        try:
            s = socket.create_connection(('127.0.0.1', port), timeout=300, source_address=(source, 0))
            line(s)
            for i in range(3):
                s.sendall(b'USER operator\r\n')
                line(s)
                s.sendall(b'PASS guess%d\r\n' % n)
                answer = line(s)
                guesses[kind] += 1
                if not answer.startswith(b'-ERR') or stop.is_set():
                    break
            s.close()
        except (OSError, EOFError):
            time.sleep(0.05)

threads = [threading.Thread(target=guesser, args=(k,), daemon=True) for k in guesses]
for t in threads:
    t.start()
start = time.time()
ok = 0
worst = 0.0
for i in range(logins):
    time.sleep(max(0.0, start + i * interval - time.time()))
    t = time.time()
    try:
        p = poplib.POP3('127.0.0.1', port, timeout=10)
        p.user('operator')
        p.pass_('hf-radio secret')
        p.stat()
        p.quit()
        ok += 1
        worst = max(worst, time.time() - t)
    except Exception as e:
        print('owner_failed=%s' % e)
stop.set()
print('owner_ok=%d' % ok)
print('owner_worst_ms=%d' % (worst * 1000))
print('guesses_fixed=%d' % guesses['fixed'])
print('guesses_rotating=%d' % guesses['rotating'])
print('elapsed_s=%.1f' % (time.time() - start))
)";

// A remote client with a small receive buffer sends 300 "CMD HELP" at once
// and never reads: prints when the station ended the connection.
const char kNeverReads[] = R"(import select, socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
s.connect(('127.0.0.1', int(sys.argv[1])))
t0 = time.time()
s.setblocking(False)
sent = 0
while sent < 300 and time.time() - t0 < 5:
    try:
        s.send(b'CMD HELP\n')
        sent += 1
    except BlockingIOError:
        time.sleep(0.01)
p = select.poll()
p.register(s, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
ended = -1
while time.time() - t0 < float(sys.argv[2]):
    if p.poll(100):
        ended = time.time() - t0
        break
print('sent=%d' % sent)
print('ended_s=%.2f' % ended)
)";

std::map<std::string, std::string> KeyValues(const std::string &text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

double Number(const std::map<std::string, std::string> &kv, const std::string &key) {
  auto it = kv.find(key);
  return it == kv.end() ? -999 : std::stod(it->second);
}

long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class NetworkLimits : public dbtest::DbTest {
 protected:
  void SetUp() override {
    dbtest::DbTest::SetUp();
    Db_SetClockForTest(nullptr);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    dbtest::DbTest::TearDown();
  }
  // The station with its remote interface (-P0) and mail gateway on free
  // ports, with the given lines in gateways.conf.
  void Start(const std::string &settings) {
    KESTREL_NEEDS_PROGRAMS("python3");
    ASSERT_EQ(Db_Open(), 1);
    Db_SetMailGatewayEnabled(1);
    ASSERT_EQ(Db_Save(), 1);
    mkdir((dir_ + "/email").c_str(), 0700);
    gwtest::WriteFile(dir_ + "/email/mroute.txt", "hq.net ALPHA\n");
    gwtest::WriteFile(dir_ + "/gateways.conf", "smtp-port 0\npop3-port 0\n" + settings);
    for (const auto &[name, text] : {std::pair{"holders.py", kHolders}, {"bigmails.py", kBigMails},
                                     {"guesses.py", kGuesses}, {"guessers.py", kGuessersAndOwner},
                                     {"neverreads.py", kNeverReads}})
      gwtest::WriteFile(dir_ + "/" + name, text);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const std::string binary = std::string(KESTREL_BINARY_DIR) + "/kestrel";
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execl(binary.c_str(), binary.c_str(), "--headless", "--dir", dir_.c_str(), "--audio-in", "sim",
            "--audio-out", "sim", "--port", "1=none", "-P0", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    remote_ = Port("Remote control");
    smtp_ = Port("SMTP");
    pop3_ = Port("POP3");
    ASSERT_FALSE(WaitFor(std::regex(" FILE NOT FOUND CONFIG\\.DAT")).empty()) << console_;
    // The last line of the start-up: a remote client that came before it
    // would get it ahead of the first reply it waits for.
    ASSERT_FALSE(WaitFor(std::regex("\\* NO OWN ADDRESS: type ADD OWN name to add one")).empty()) << console_;
  }
  std::string Port(const std::string &service) {
    return WaitFor(std::regex(service + " listening on 127\\.0\\.0\\.1:([0-9]+)"));
  }
  // Reads the station's output until `pattern` matches (or 30 s pass).
  std::string WaitFor(const std::regex &pattern, int seconds = 30) {
    std::smatch m;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (!std::regex_search(console_, m, pattern) && Clock::now() < until) Drain(100);
    if (!std::regex_search(console_, m, pattern)) return std::string();
    return m.size() > 1 ? m[1].str() : m[0].str();
  }
  void Drain(int ms) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n > 0) console_.append(chunk, static_cast<size_t>(n));
  }
  // Runs a client script while the station's output is read.
  std::string RunScript(const std::string &args) {
    std::string out;
    int status = -1;
    std::atomic<bool> done{false};
    std::thread run([&] {
      status = gwtest::Run("cd '" + dir_ + "' && python3 " + args, &out);
      done = true;
    });
    while (!done.load()) Drain(50);  // the script's end is seen within 50 ms
    run.join();
    EXPECT_EQ(status, 0) << out;
    Drain(200);
    return out;
  }
  // One holder: the next client is told at once, then served within the
  // limit (plus the time it takes to try again).
  // One holder per client the server serves at once: the next client is
  // told at once, then served within the limit (plus the time it takes to
  // try again). The holders' last line is returned.
  std::string ExpectHeldThenServed(const std::string &kind, const std::string &service, const std::string &port,
                                   const std::string &busyLine, double limitS, int holders = 1) {
    SCOPED_TRACE(kind + " holder of " + service);
    const std::string out =
        RunScript("holders.py " + kind + " " + service + " " + port + " 20 " + std::to_string(holders));
    const auto kv = KeyValues(out);
    EXPECT_EQ(kv.count("busy_line") ? kv.at("busy_line") : "", busyLine) << out;
    // "At once" and "within the limit" with room for a loaded machine: the
    // busy line comes in milliseconds, the holder goes at its limit.
    EXPECT_LT(Number(kv, "busy_ms"), 2000) << out;
    EXPECT_EQ(Number(kv, "busy_closed"), 1) << out;
    EXPECT_GE(Number(kv, "holder_closed_s"), limitS - 0.1) << out;
    EXPECT_LT(Number(kv, "holder_closed_s"), limitS + 3) << out;
    EXPECT_GT(Number(kv, "served_s"), 0) << out;
    EXPECT_LT(Number(kv, "served_s"), limitS + 3) << out;
    if (service == "remote") {
      EXPECT_EQ(Number(kv, "waiter_ran"), 0) << out;
    }
    if (service == "smtp") {
      EXPECT_EQ(Number(kv, "mail_refused"), 0) << out;
    }
    std::printf("%d %s holder(s) of %s: the next client told in %s ms, served after %s s (limit %.0f s)\n", holders,
                kind.c_str(), service.c_str(), kv.count("busy_ms") ? kv.at("busy_ms").c_str() : "?",
                kv.count("served_s") ? kv.at("served_s").c_str() : "?", limitS);
    return kv.count("holder_last_lines") ? kv.at("holder_last_lines") : "";
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string console_;
  std::string remote_, smtp_, pop3_;
};

TEST_F(NetworkLimits, RemoteHoldersLeaveTheNextClientAnsweredWithinTheLimits) {
  // Lines every 0.2 s keep an idle limit of 2 s off, also on a loaded machine.
  Start("remote-idle 2\nremote-session 4\nunread-limit 1\n");
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string busy = "ERROR Busy: another client is connected\\n\\r";
  ExpectHeldThenServed("silent", "remote", remote_, busy, 2);
  ExpectHeldThenServed("byte", "remote", remote_, busy, 2);
  ExpectHeldThenServed("lines", "remote", remote_, busy, 4);
  EXPECT_NE(console_.find("Remote control closed idle connection from 127.0.0.1:"), std::string::npos) << console_;
  EXPECT_NE(console_.find("(session limit of 4 s)"), std::string::npos) << console_;
}

// A client that never reads its replies is dropped by the unread limit,
// long before its session would end.
TEST_F(NetworkLimits, RemoteClientThatNeverReadsIsDropped) {
  Start("remote-idle 60\nremote-session 60\nunread-limit 1\n");
  if (HasFatalFailure() || IsSkipped()) return;
  ExpectHeldThenServed("noread", "remote", remote_, "ERROR Busy: another client is connected\\n\\r", 1);
  EXPECT_NE(console_.find("Remote control dropped 127.0.0.1:"), std::string::npos) << console_;
  EXPECT_NE(console_.find(": replies unread for 1 s"), std::string::npos) << console_;
}

// A client that sends many lines and never reads their replies fills its
// buffer, then the station's send queue behind its closed window: it is
// dropped at the unread limit, with one console line. The limit is longer
// than its buffer takes to fill (some seconds at a line per 100 ms), so the
// drop must also see the replies piling up in the station's own queue.
TEST_F(NetworkLimits, RemoteClientWhoseRepliesPileUpUnreadIsDroppedAtTheUnreadLimit) {
  Start("unread-limit 15\n");
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string out = RunScript("neverreads.py " + remote_ + " 60");
  const auto kv = KeyValues(out);
  EXPECT_EQ(Number(kv, "sent"), 300) << out;
  EXPECT_GE(Number(kv, "ended_s"), 15 - 0.5) << out;
  EXPECT_LT(Number(kv, "ended_s"), 15 + 5) << out;
  Drain(300);
  const std::string line = "Remote control dropped 127.0.0.1:";
  const size_t first = console_.find(line);
  EXPECT_NE(first, std::string::npos) << console_;
  EXPECT_EQ(console_.find(line, first + 1), std::string::npos) << "told more than once\n" << console_;
  std::printf("a remote client that never reads: dropped %s s after it began (unread limit 15 s, target 20 s)\n",
              kv.count("ended_s") ? kv.at("ended_s").c_str() : "?");
}

// Four clients at once: a fifth is told so, and each holder hears 421 with
// the reason before its connection is closed (RFC 5321).
TEST_F(NetworkLimits, SmtpHoldersLeaveTheNextClientServedWithinTheLimits) {
  Start("smtp-idle 2\nsmtp-session 4\n");
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string host = HostName();
  const std::string busy = "421 " + host + " Busy: too many clients, try again later";
  EXPECT_EQ(ExpectHeldThenServed("silent", "smtp", smtp_, busy, 2, 4),
            "421 " + host + " Idle too long, closing connection");
  EXPECT_EQ(ExpectHeldThenServed("byte", "smtp", smtp_, busy, 2, 4),
            "421 " + host + " Idle too long, closing connection");
  EXPECT_EQ(ExpectHeldThenServed("data", "smtp", smtp_, busy, 4, 4),
            "421 " + host + " Session time limit reached, closing connection");
  EXPECT_NE(console_.find("SMTP closed idle connection from 127.0.0.1:"), std::string::npos) << console_;
  EXPECT_NE(console_.find("SMTP closed connection from 127.0.0.1:"), std::string::npos) << console_;
}

// A client that talks without sending a mail (NOOP every 0.2 s, each answer
// read) neither keeps another client from sending at once, with the default
// limits, nor stays: it is closed with 421 after 20 commands.
TEST_F(NetworkLimits, AChattySmtpClientKeepsNoOneFromSendingAndIsClosedAfterTwentyCommands) {
  Start("");
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string out = RunScript("holders.py lines smtp " + smtp_ + " 30 1 outlast");
  const auto kv = KeyValues(out);
  EXPECT_EQ(kv.count("busy_line") ? kv.at("busy_line") : "", "greeted") << out;
  EXPECT_GT(Number(kv, "served_s"), 0) << out;
  EXPECT_LT(Number(kv, "served_s"), 3) << out;
  EXPECT_EQ(Number(kv, "mail_refused"), 0) << out;
  // 20 NOOPs at 0.2 s or more each.
  EXPECT_GE(Number(kv, "holder_closed_s"), 20 * 0.2 - 0.1) << out;
  EXPECT_LT(Number(kv, "holder_closed_s"), 20) << out;
  EXPECT_EQ(kv.count("holder_last_lines") ? kv.at("holder_last_lines") : "",
            "421 " + HostName() + " Too many commands without a mail, closing connection")
      << out;
  EXPECT_NE(console_.find("SMTP mail filed:"), std::string::npos) << console_;
  std::printf("a chatty SMTP client: another sent a mail after %s s; the chatty one closed after %s s\n",
              kv.count("served_s") ? kv.at("served_s").c_str() : "?",
              kv.count("holder_closed_s") ? kv.at("holder_closed_s").c_str() : "?");
}

// Ten refused 10 MB mails of 8-bit text: the console gets one line per mail,
// a remote client's next reply comes within a second, and the station's
// memory stays where it was.
TEST_F(NetworkLimits, RefusedBigMailsNeitherDelayRepliesNorGrowMemory) {
  Start("");
  if (HasFatalFailure() || IsSkipped()) return;
  gwtest::RawClient client(static_cast<uint16_t>(std::stoi(remote_)));
  ASSERT_TRUE(client.Ok());
  ASSERT_TRUE(client.Send("LQA\n"));
  ASSERT_EQ(client.ReadUntil("\r"), "OK\n\r");
  const long before = RssKb(pid_);
  std::string echoed;
  std::atomic<bool> done{false};
  std::string out;
  std::thread mails([&] {
    gwtest::Run("cd '" + dir_ + "' && python3 bigmails.py " + smtp_, &out);
    done = true;
  });
  // The client reads its echo meanwhile, as a control program does.
  while (!done) {
    echoed += client.ReadFor(100);
    Drain(10);
  }
  mails.join();
  EXPECT_NE(out.find("refused=10"), std::string::npos) << out;
  echoed += client.ReadFor(300);
  const auto t0 = Clock::now();
  ASSERT_TRUE(client.Send("CMD MYADDRESS\n"));
  const std::string reply = client.ReadUntil("OK\n\r", 10000);
  const double replyMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  const long after = RssKb(pid_);
  EXPECT_EQ(reply.substr(reply.size() >= 4 ? reply.size() - 4 : 0), "OK\n\r") << reply;
  EXPECT_LT(replyMs, 1000) << reply;
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the station's resident size is mostly the tool's:
  // freed blocks wait in its quarantine, shadow pages follow the heap, and
  // per-thread caches grow with the machine's load (+3 to +11 MB seen here for
  // the same run). The release build holds the bound.
#else
  EXPECT_LT(after - before, 10 * 1024) << before << " kB before, " << after << " kB after";
#endif
  Drain(200);
  size_t refusedLines = 0;
  for (size_t at = console_.find("SMTP mail refused:"); at != std::string::npos;
       at = console_.find("SMTP mail refused:", at + 1))
    ++refusedLines;
  EXPECT_EQ(refusedLines, 10u);
  EXPECT_LT(console_.size(), 64u * 1024) << "the mail bodies reached the console";
  std::printf("after ten refused 10 MB mails: CMD MYADDRESS answered in %.0f ms (limit 1000), RSS %ld kB -> %ld kB "
              "(%+ld kB, limit 10240)\n",
              replyMs, before, after, after - before);
}

// Each failed login's answer waits twice as long as the one before from the
// same address (100, 200, 400 ms here), the third closes the connection and
// the address's next try waits on (800 ms).
TEST_F(NetworkLimits, Pop3GuessesWaitLongerEachTimeAndTheThirdEndsTheConnection) {
  Start("pop3-login-delay-ms 100\n");
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string out = RunScript("guesses.py " + pop3_);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("first refused:([0-9]+) refused:([0-9]+) refused:([0-9]+)")))
      << out;
  const int expected[] = {100, 200, 400};
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(std::stoi(m[i + 1].str()), expected[i]) << out;
    EXPECT_LT(std::stoi(m[i + 1].str()), expected[i] + 400) << out;
  }
  EXPECT_NE(out.find("after3 closed"), std::string::npos) << out;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("second refused:([0-9]+)"))) << out;
  EXPECT_GE(std::stoi(m[1].str()), 800) << out;
  EXPECT_LT(std::stoi(m[1].str()), 1200) << out;
  Drain(200);
  const std::string lockout = "POP3 locked out 127.0.0.1:";
  const size_t first = console_.find(lockout);
  EXPECT_NE(first, std::string::npos) << console_;
  EXPECT_EQ(console_.find(lockout, first + 1), std::string::npos) << console_;  // one line per lock-out
}

// Two guessers keep guessing the owner's password, one from a fixed address
// and one from a new address each time: neither keeps the owner out (a wrong
// password's wait holds no slot and a right one is answered at once), and
// the account's count slows both alike. Scaled by 10 from 1 s and 160 s:
// failed logins wait 0.1 s doubling to 6.4 s, the owner logs in every 0.5 s.
// Counted per address only, the rotating guesser would get a guess every
// 0.1 s (some 160 in 16 s); per account, each wait doubles from either, so
// after seven failures every one waits 6.4 s: at most 7 + 2 x 16 / 6.4 = 12.
TEST_F(NetworkLimits, Pop3GuessersFromOneAddressOrManyKeepNoOwnerOut) {
  Start("pop3-login-delay-ms 100\n");
  if (HasFatalFailure() || IsSkipped()) return;
  // "hf-radio secret" hashed by `openssl passwd -6 -salt kestrelsalt`.
  gwtest::WriteFile(dir_ + "/pop3.account",
                    "operator $6$kestrelsalt$iLke1RPGDVk8L3X7fLWUTDSvOq41aBwUPPdQaOWn5MTTzlwY8M21fLTdBg/"
                    "pFZDSvTG2XtraMivlPwgJcDy../\n",
                    0600);
  const std::string out = RunScript("guessers.py " + pop3_ + " 0.5 32");
  const auto kv = KeyValues(out);
  EXPECT_GE(Number(kv, "owner_ok"), 30) << out;
  EXPECT_GT(Number(kv, "guesses_fixed"), 0) << out;
  EXPECT_GT(Number(kv, "guesses_rotating"), 0) << out;
  EXPECT_LE(Number(kv, "guesses_fixed") + Number(kv, "guesses_rotating"), 12) << out;
  std::printf("POP3 owner beside two guessers: %s of 32 logins in %s s (worst %s ms); guesses %s fixed + %s rotating\n",
              kv.count("owner_ok") ? kv.at("owner_ok").c_str() : "?",
              kv.count("elapsed_s") ? kv.at("elapsed_s").c_str() : "?",
              kv.count("owner_worst_ms") ? kv.at("owner_worst_ms").c_str() : "?",
              kv.count("guesses_fixed") ? kv.at("guesses_fixed").c_str() : "?",
              kv.count("guesses_rotating") ? kv.at("guesses_rotating").c_str() : "?");
}
}  // namespace
