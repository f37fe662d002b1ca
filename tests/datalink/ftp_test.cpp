// File transfer: the payload's bytes (CRCs from Python's binascii.crc_hqx with
// 0xFFFF), the transports by mode, the size limit, and a receiver that stores
// into download/ only under a plain name and answers OK or FAIL.
#include "datalink/ftp.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/api_queue.h"
#include "core/crc16.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/safe_queue.h"
#include "datalink/transfer_cipher.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

// One non-empty request as a hook saw it. The bytes are copied out, so a check made later does not
// depend on the sender's buffer still existing.
struct Sent {
  int transport;
  int arq;
  std::vector<uint8_t> bytes;
};
// Filled by Queue in order of sending. Tests that provoke several replies clear it between them,
// so index 0 is the newest exchange.
std::vector<Sent> g_sent;
std::vector<std::string> g_calls;
// What the isLinkedAndQuiet hook reports. At 0 a send has to place a call first; a test sets it to
// 1 to stand for a link that is already up.
int g_linkedAndQuiet = 0;
int g_ackFlag = 0, g_inlinkFlag = 0;
std::string g_dataAddress;

int g_closings = 0;  // the empty message that ends an ALE payload

// Records payloads for both transports. A zero-length request is counted apart in g_closings, so
// g_sent.size() is the number of real payloads and not of messages.
int Queue(const PayloadRequest *r) {
  if (r->length == 0) {
    ++g_closings;
    return 0;
  }
  g_sent.push_back({r->transport, r->arq, std::vector<uint8_t>(r->data, r->data + r->length)});
  return 0;
}
// FS-1052 requests land in the same list as the others; the recorded transport field is what tells
// the two routes apart.
int Submit(const PayloadRequest *r) { return Queue(r); }
void NoRate() {}
// Turns a call into one comparable string. With the list {"BBB"} and an empty text it gives "call
// BBB", without a trailing blank.
int PlaceCall(char **list, int count, const char *text) {
  std::string s = "call";
  for (int i = 0; i < count; ++i) s += std::string(" ") + list[i];
  if (text[0]) s += std::string(" ") + text;
  g_calls.push_back(s);
  return 0;
}
int LinkedAndQuiet() { return g_linkedAndQuiet; }
void SetDataAddress(const char *a) { g_dataAddress = a; }
// Differs from "BBB", the address the tests send to, so a reply addressed to "AAA" can only have
// taken its destination from this hook.
const char *LastCaller() { return "AAA"; }
void Ack(int on) { g_ackFlag = on; }
void Inlink(int on) { g_inlinkFlag = on; }
// BBB is the one station that passes; any other address, such as the "ZZZ" used below, counts as
// unknown.
bool Known(const char *a) { return std::string(a) == "BBB"; }
void Terminator() {}

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A file payload put together by hand: identifier, name, NUL, bytes, CRC.
std::vector<uint8_t> FilePayload(const std::string &name, const std::string &body) {
  // The leading 0 is the identifier of a file payload; replies start with 1 instead. It is covered
  // by the CRC along with the name, its NUL and the body.
  std::vector<uint8_t> p = {0};
  p.insert(p.end(), name.begin(), name.end());
  p.push_back(0);
  p.insert(p.end(), body.begin(), body.end());
  // Taken before the two CRC bytes are appended, so they are not part of their own sum. They
  // follow high byte first. For "a.txt" with ten bytes the total is 1 + 5 + 1 + 10 + 2 = 19.
  const uint16_t crc = Crc16_Block(p.data(), p.size());
  p.push_back(static_cast<uint8_t>(crc >> 8));
  p.push_back(static_cast<uint8_t>(crc));
  return p;
}

// Serves twice: as the 24 key bytes of the cipher test, and as a binary file body that is not
// text.
const uint8_t kKeys[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x23, 0x45, 0x67, 0x89,
                           0xAB, 0xCD, 0xEF, 0x01, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23};

// Gives each test a temporary folder as its working folder, default settings, recording hooks and
// an empty event queue. The hooks are plain functions and so write to globals, which is why SetUp
// clears those globals before every test.
class FtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kestrel_dlhost_ftp_XXXXXX";
    // mkdtemp writes the final name over the X characters, so tmpl has to be a writable array;
    // dir_ is copied from it afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Must be read before the working folder changes, as TearDown goes back to it.
    old_ = fs::current_path();
    ASSERT_EQ(Platform_SetWorkingFolder(dir_.c_str()), 0);
    Db_ResetForTest();
    Db_SetDefaults();
    // Also brings the transport mode back, so a test that selected FS-1052 does not decide how the
    // next one sends.
    Ftp_ResetForTest();
    PayloadHooks p;
    p.queueDataMessage = Queue;
    p.submitFs1052 = Submit;
    p.setAsyncRate = NoRate;
    Payload_SetHooks(p);
    FtpHooks h;
    h.setTerminatorThisIs = Terminator;
    h.placeCall = PlaceCall;
    h.isLinkedAndQuiet = LinkedAndQuiet;
    h.setDataAddress = SetDataAddress;
    h.lastCaller = LastCaller;
    h.setAckRequestFlag = Ack;
    h.setInlinkFlag = Inlink;
    h.isKnownStation = Known;
    Ftp_SetHooks(h);
    g_sent.clear();
    g_calls.clear();
    g_closings = 0;
    g_linkedAndQuiet = 0;
    g_ackFlag = g_inlinkFlag = 0;
    g_dataAddress.clear();
    // The queue is shared by the whole process; the loop that follows frees events an earlier test
    // may have left, which would otherwise be popped here as if new.
    Api_CreateQueue();
    while (void *ev = Queue_Pop(Api_GetQueue())) Api_FreeEvent(static_cast<ApiEvent *>(ev));
    // Called for its side effect: text printed so far is taken and dropped, so the first search in
    // a test sees its own output.
    Lines();
  }
  void TearDown() override {
    // Empty hook sets replace the recorders before the modules are reset, so nothing done from
    // here on is recorded.
    Ftp_SetHooks(FtpHooks{});
    Payload_SetHooks(PayloadHooks{});
    Ftp_ResetForTest();
    Db_ResetForTest();
    while (void *ev = Queue_Pop(Api_GetQueue())) Api_FreeEvent(static_cast<ApiEvent *>(ev));
    // The process leaves the temporary folder before it is deleted. The error_code form of
    // remove_all then reports a failure by value instead of throwing out of TearDown.
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Joins both display texts, so a search finds a line whichever of them holds it. The texts are
  // taken and not just read: a second call returns only what was printed after the first.
  static std::string Lines() {
    std::string e, d;
    Display_TakeTexts(&e, &d);
    return e + d;
  }
  std::string WriteInput(const std::string &name, const std::string &body) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the path is handed back.
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  // The engine worker's event for a file chosen in the dialog.
  static void SendFile(const std::string &path, const char *address = "BBB") {
    // The extra byte is for the path's NUL, which length counts too and the memcpy below carries
    // along.
    ApiEvent *ev = Api_AllocEvent(static_cast<int>(path.size()) + 1);
    ASSERT_NE(ev, nullptr);
    // Clears the fixed part before any field is set, so address slots and fields not assigned
    // below are zero.
    std::memset(ev, 0, sizeof(ApiEvent));
    ev->type = API_EV_FILE_TRANSFER;
    std::snprintf(ev->addresses[0], API_ADDRESS_SIZE, "%s", address);
    ev->addressCount = 1;
    ev->length = static_cast<int>(path.size()) + 1;
    std::memcpy(ev->payload, path.c_str(), path.size() + 1);
    Ftp_SendFile(ev);
    // The event stays with this helper: Ftp_SendFile reads it, and it is released here afterwards.
    Api_FreeEvent(ev);
  }
  // A missing file reads as an empty string as well, so tests that need a file to be absent ask
  // fs::exists.
  std::string Download(const std::string &name) {
    std::ifstream in(dir_ + "/download/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
  fs::path old_;
};

TEST_F(FtpTest, ATenByteFileMakesANineteenBytePayload) {
  std::vector<uint8_t> p;
  const std::string body = "0123456789";
  // Layout of the 19 bytes: identifier at 0, name at 1 to 5, NUL at 6, body at 7 to 16, CRC at 17
  // and 18 with the high byte first. An empty name is refused with false.
  ASSERT_TRUE(Ftp_BuildPayload("a.txt", reinterpret_cast<const uint8_t *>(body.data()), body.size(), &p));
  const std::vector<uint8_t> expected = {0x00, 'a', '.', 't', 'x', 't', 0x00, '0', '1', '2',
                                         '3',  '4', '5', '6', '7', '8', '9',  0x3B, 0x86};
  EXPECT_EQ(p, expected);
  EXPECT_FALSE(Ftp_BuildPayload("", reinterpret_cast<const uint8_t *>(body.data()), body.size(), &p));
}

TEST_F(FtpTest, ByDbmTheStationIsCalledAndTheFileGoesAsOneDbmPayload) {
  // After the reset in SetUp no mode is selected here, so this also fixes DBM as the default. The
  // link flag is 0, hence the call ahead of the payload.
  const std::string path = WriteInput("a.txt", "0123456789");
  SendFile(path);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], "call BBB");
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].transport, TRANSPORT_DBM_BINARY);
  EXPECT_EQ(g_sent[0].arq, 1);
  ASSERT_EQ(g_sent[0].bytes.size(), 19u);
  EXPECT_EQ(g_sent[0].bytes[17], 0x3B);
  EXPECT_EQ(g_sent[0].bytes[18], 0x86);
  // The DBM payload is followed by one empty message, which Queue counts here instead of adding it
  // to g_sent.
  EXPECT_EQ(g_closings, 1);
  EXPECT_NE(Lines().find("[LOCAL][SENDING] " + path + "\n"), std::string::npos);
}

TEST_F(FtpTest, ByFs1052OverALinkNoCallIsPlaced) {
  Ftp_SelectFs1052();
  EXPECT_EQ(Ftp_GetTransportMode(), FTP_MODE_FS1052);
  // With the link reported as up, g_calls has to stay empty; the payload goes straight to the
  // submitFs1052 hook.
  g_linkedAndQuiet = 1;
  SendFile(WriteInput("b.bin", std::string(reinterpret_cast<const char *>(kKeys), 24)));
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].transport, TRANSPORT_FS1052);
  EXPECT_EQ(g_sent[0].arq, 1);
  // Identifier, "b.bin" with its NUL, the 24 body bytes and the CRC: 33 in all.
  EXPECT_EQ(g_sent[0].bytes.size(), 1u + 6u + 24u + 2u);
}

TEST_F(FtpTest, AFileOfHalfAMegabyteIsRefusedAndOneJustUnderIsSent) {
  // The refusal has to come before the call: a station must not be called for a file that will not
  // follow, so g_calls is checked as well as g_sent.
  SendFile(WriteInput("big.bin", std::string(500000, 'x')));
  EXPECT_TRUE(g_sent.empty());
  EXPECT_TRUE(g_calls.empty());
  EXPECT_NE(Lines().find("[LOCAL][ERROR] FTP File too large > 500000 Transfer failed\n"), std::string::npos);
  // With the name "b.txt" the overhead is 1 + 6 + 2 = 9 bytes, so 499,990 body bytes make a
  // payload of 499,999, one below the limit.
  SendFile(WriteInput("b.txt", std::string(499990, 'y')));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].bytes.size(), 499999u);
}

TEST_F(FtpTest, AMissingFileSaysSoAndSendsNothing) {
  SendFile(dir_ + "/none.txt");
  EXPECT_TRUE(g_sent.empty());
  EXPECT_NE(Lines().find("[LOCAL]Unable to open File " + dir_ + "/none.txt: No such file or directory\n"),
            std::string::npos)
      << Lines();
}

TEST_F(FtpTest, AReceivedFileIsSavedAndAnsweredOkToTheCaller) {
  // The temporary vector lives until the end of the full expression, so the pointer stays valid
  // throughout the call. 19 is its exact length, as for the payload built above.
  Ftp_OnReceive(FilePayload("a.txt", "0123456789").data(), 19);
  EXPECT_EQ(Download("a.txt"), "0123456789");
  EXPECT_EQ(g_dataAddress, "AAA");
  EXPECT_EQ(g_ackFlag, 1);
  EXPECT_EQ(g_inlinkFlag, 1);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].transport, TRANSPORT_DTM_BINARY);
  // The explicit length 18 covers the 0x01 identifier, "OK ", "download\" and "a.txt"; the NUL is
  // added after it. The reply separates the folder with a backslash, while the local display line
  // uses a slash.
  EXPECT_EQ(g_sent[0].bytes, Bytes(std::string("\x01OK download\\a.txt", 18) + '\0'));
  EXPECT_NE(Lines().find("[LOCAL][SAVED] download/a.txt\n"), std::string::npos);
  // Over the data link the reply goes the same way.
  Ftp_SelectFs1052();
  // An empty body is a valid file: 1 + 5 + 1 + 0 + 2 = 9 bytes, stored with no content and still
  // answered OK.
  Ftp_OnReceive(FilePayload("e.txt", "").data(), 9);
  EXPECT_EQ(Download("e.txt"), "");
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[1].transport, TRANSPORT_FS1052);
}

TEST_F(FtpTest, AFlippedByteGivesAFailReplyAndNoFile) {
  std::vector<uint8_t> p = FilePayload("a.txt", "0123456789");
  // Index 3 lies in the name, 10 in the body and 18 is the low CRC byte, so damage in each of the
  // three areas has to be caught.
  for (size_t at : {size_t{3}, size_t{10}, size_t{18}}) {
    std::vector<uint8_t> bad = p;
    bad[at] ^= 0x20;
    g_sent.clear();
    Ftp_OnReceive(bad.data(), static_cast<int>(bad.size()));
    EXPECT_FALSE(fs::exists(dir_ + "/download/a.txt")) << at;
    ASSERT_EQ(g_sent.size(), 1u) << at;
    // After a CRC failure the name cannot be relied on, so the reply carries an empty one. The
    // literal is split because F and A are hex digits and would otherwise be read as part of the
    // \x01 escape.
    EXPECT_EQ(g_sent[0].bytes, Bytes(std::string("\x01" "FAIL \0", 7))) << at;
    EXPECT_NE(Lines().find("[LOCAL]FTP CRC failure\n"), std::string::npos) << at;
  }
  // Too short to hold a name's NUL and the CRC: no length is taken from it.
  for (int n : {1, 2, 3}) {
    g_sent.clear();
    Ftp_OnReceive(p.data(), n);
    ASSERT_EQ(g_sent.size(), 1u) << n;
    EXPECT_EQ(std::string(g_sent[0].bytes.begin(), g_sent[0].bytes.begin() + 5), "\x01" "FAIL") << n;
  }
  // A right CRC over a payload without a NUL in its name part.
  std::vector<uint8_t> noNul = {0, 'a', 'b'};
  // The CRC is made to match so that the payload gets past that check and the search for the NUL
  // is what has to stop, at the end of the data and not beyond it.
  const uint16_t crc = Crc16_Block(noNul.data(), noNul.size());
  noNul.push_back(static_cast<uint8_t>(crc >> 8));
  noNul.push_back(static_cast<uint8_t>(crc));
  g_sent.clear();
  Ftp_OnReceive(noNul.data(), static_cast<int>(noNul.size()));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(std::string(g_sent[0].bytes.begin(), g_sent[0].bytes.begin() + 5), "\x01" "FAIL");
  EXPECT_FALSE(fs::exists(dir_ + "/download/ab"));
}

TEST_F(FtpTest, HostileNamesAreReducedToAPlainNameOrRefused) {
  // Pairs a name as received with the name expected on disk. Slash, backslash and drive colon all
  // end a prefix that is dropped; what remains must be neither empty, "." nor "..", hold no
  // control character and be at most 255 bytes, so 256 is refused.
  struct Case {
    std::string sent;
    std::string stored;  // "" = refused
  } cases[] = {
      {"../../x1.txt", "x1.txt"},
      {"/etc/x2.txt", "x2.txt"},
      {"C:\\data\\x3.txt", "x3.txt"},
      {"D:x4.txt", "x4.txt"},
      {"a/b\\x5.txt", "x5.txt"},
      {"..\\..\\x6.txt", "x6.txt"},
      {std::string(255, 'n'), std::string(255, 'n')},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"dir/..", ""},
      {"dir/", ""},
      {"C:", ""},
      {"bad\x01name", ""},
      {"tab\tname", ""},
      {"del\x7fname", ""},
      {std::string(256, 'm'), ""},
  };
  for (const Case &c : cases) {
    g_sent.clear();
    // Drops the lines of the previous case, so a refusal found below belongs to this one.
    Lines();
    const std::vector<uint8_t> p = FilePayload(c.sent, "body");
    Ftp_OnReceive(p.data(), static_cast<int>(p.size()));
    ASSERT_EQ(g_sent.size(), 1u) << c.sent;
    const std::string reply(g_sent[0].bytes.begin(), g_sent[0].bytes.end());
    if (c.stored.empty()) {
      EXPECT_EQ(reply.substr(0, 6), "\x01" "FAIL ") << c.sent;
      EXPECT_NE(Lines().find("FTP File name refused"), std::string::npos) << c.sent;
    } else {
      // The reply names the file as stored, not as sent: "../../x1.txt" is answered with
      // "download\x1.txt".
      EXPECT_EQ(reply, std::string("\x01OK download\\") + c.stored + '\0') << c.sent;
      EXPECT_EQ(Download(c.stored), "body") << c.sent;
    }
  }
  // Nothing was written anywhere but download/, and only the plain names.
  size_t files = 0;
  // Walks the whole temporary folder, not just download/, to catch a file that landed beside it.
  for (const auto &e : fs::recursive_directory_iterator(dir_)) {
    if (e.is_regular_file()) {
      ++files;
      EXPECT_EQ(e.path().parent_path(), fs::path(dir_) / "download") << e.path();
    }
  }
  // The seven accepted cases: x1 to x6 and the name of 255 letters. The refused ones must not have
  // left even an empty file.
  EXPECT_EQ(files, 7u);
}

TEST_F(FtpTest, ALinkInDownloadOrAsDownloadIsNotFollowed) {
  const std::string outside = dir_ + "/outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_directory(dir_ + "/download");
  // Writing through this link would replace "keep" in the outside file with the received body.
  fs::create_symlink(outside, dir_ + "/download/a.txt");
  Ftp_OnReceive(FilePayload("a.txt", "evil").data(), 13);
  ASSERT_EQ(g_sent.size(), 1u);
  // Unlike a CRC failure, this FAIL names the file: the payload itself was intact and only the
  // storing failed.
  EXPECT_EQ(std::string(g_sent[0].bytes.begin(), g_sent[0].bytes.end()),
            std::string("\x01" "FAIL download\\a.txt", 20) + '\0');
  EXPECT_NE(Lines().find("[LOCAL]FTP File open failure: download/a.txt: a symbolic link is in the way\n"),
            std::string::npos)
      << Lines();
  std::ifstream in(outside);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");

  // download/ itself a link to a folder elsewhere.
  fs::remove_all(dir_ + "/download");
  fs::create_directory(dir_ + "/elsewhere");
  fs::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/download");
  g_sent.clear();
  Ftp_OnReceive(FilePayload("b.txt", "evil").data(), 13);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(std::string(g_sent[0].bytes.begin(), g_sent[0].bytes.begin() + 5), "\x01" "FAIL");
  EXPECT_FALSE(fs::exists(dir_ + "/elsewhere/b.txt"));
  EXPECT_NE(Lines().find("[LOCAL]FTP File open failure: download/b.txt: the download folder is a symbolic link\n"),
            std::string::npos)
      << Lines();
}

// The failure line names what kept the file from being written, beside the
// text the station has always printed: a full disk, no permission, a folder
// in the way; each answered FAIL with nothing left behind.
TEST_F(FtpTest, AFileThatCannotBeWrittenSaysWhy) {
  // The two numbers are errno values to be raised on creating the file or on writing it; 0 leaves
  // that step alone. A full disk and an exhausted quota are reported with the same cause.
  struct Case {
    const char *name;
    int createErrno, writeErrno;
    const char *cause;
  };
  const Case cases[] = {
      {"full.bin", 0, ENOSPC, "disk full"},
      {"quota.bin", 0, EDQUOT, "disk full"},
      {"denied.bin", EACCES, 0, "no permission"},
      {"readonly.bin", EROFS, 0, "read-only file system"},
  };
  fs::create_directory(dir_ + "/download");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    // Armed anew for each case, just before the receive that has to hit it.
    Ftp_FailNextSaveForTest(c.createErrno, c.writeErrno);
    const std::vector<uint8_t> p = FilePayload(c.name, "0123456789");
    Ftp_OnReceive(p.data(), static_cast<int>(p.size()));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(std::string(g_sent[0].bytes.begin(), g_sent[0].bytes.begin() + 5), "\x01" "FAIL");
    const std::string line = std::string("[LOCAL]FTP File open failure: download/") + c.name + ": " + c.cause + "\n";
    EXPECT_NE(Lines().find(line), std::string::npos) << Lines();
    EXPECT_FALSE(fs::exists(dir_ + "/download/" + c.name));
  }
  // A folder under the name.
  fs::create_directory(dir_ + "/download/sub.bin");
  g_sent.clear();
  const std::vector<uint8_t> p = FilePayload("sub.bin", "0123456789");
  Ftp_OnReceive(p.data(), static_cast<int>(p.size()));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_NE(Lines().find("[LOCAL]FTP File open failure: download/sub.bin: a folder is in the way\n"), std::string::npos)
      << Lines();
  // The folder must survive: putting the file in place may not remove what already has that name.
  EXPECT_TRUE(fs::is_directory(dir_ + "/download/sub.bin"));
  // Nothing half-written anywhere.
  std::vector<std::string> names;
  // The iterator also returns names with a leading dot, so a leftover temporary file would show up
  // in the list whatever it is called.
  for (const auto &e : fs::directory_iterator(dir_ + "/download")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"sub.bin"});
  // A download folder this station may not write to (root may write anywhere).
  if (geteuid() != 0) {
    // Read and execute without write: the folder can still be entered and listed, but no entry can
    // be created in it.
    fs::permissions(dir_ + "/download", fs::perms::owner_read | fs::perms::owner_exec);
    g_sent.clear();
    const std::vector<uint8_t> q = FilePayload("ro.bin", "0123456789");
    Ftp_OnReceive(q.data(), static_cast<int>(q.size()));
    // Given back before the checks, since TearDown needs write permission to delete what the
    // folder holds.
    fs::permissions(dir_ + "/download", fs::perms::owner_all);
    EXPECT_NE(Lines().find("[LOCAL]FTP File open failure: download/ro.bin: no permission\n"), std::string::npos)
        << Lines();
  }
}

// A hard link planted in download/ under the name of the next file: the
// file is put in its place, the file the link shares stays as it was.
TEST_F(FtpTest, AHardLinkInDownloadKeepsItsTargetUnchanged) {
  const std::string outside = dir_ + "/outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_directory(dir_ + "/download");
  // Both names now share one file, so opening a.txt and writing into it would change outside.txt
  // too. A test for symbolic links does not notice this.
  fs::create_hard_link(outside, dir_ + "/download/a.txt");
  Ftp_OnReceive(FilePayload("a.txt", "0123456789").data(), 19);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].bytes, Bytes(std::string("\x01OK download\\a.txt", 18) + '\0'));
  EXPECT_EQ(Download("a.txt"), "0123456789");
  std::ifstream in(outside);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  // The count was 2 after the link was made. Back at 1, it shows that a.txt is a separate file now
  // and was not rewritten in place.
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
}

// A write that fails midway (here the file-size limit, as a full disk would)
// answers FAIL and leaves the earlier file of that name whole, and no
// half-written file behind.
TEST_F(FtpTest, AFailedWriteLeavesTheEarlierFileAsItWas) {
  Ftp_OnReceive(FilePayload("a.txt", "old").data(), 12);
  ASSERT_EQ(Download("a.txt"), "old");
  g_sent.clear();
  struct rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
  // EFBIG, the "file too large" expected below.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Five bytes are fewer than the ten of the body. Just the soft limit is lowered, so the process
  // may raise it again without privileges.
  small.rlim_cur = 5;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Ftp_OnReceive(FilePayload("a.txt", "0123456789").data(), 19);
  // Limit and handler are restored before the first check: a failing ASSERT returns at once and
  // would leave the small limit in force for the rest of the run.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(std::string(g_sent[0].bytes.begin(), g_sent[0].bytes.begin() + 5), "\x01" "FAIL");
  EXPECT_EQ(Download("a.txt"), "old");
  EXPECT_NE(Lines().find("[LOCAL]FTP File open failure: download/a.txt: file too large\n"), std::string::npos)
      << Lines();
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir_ + "/download")) names.push_back(e.path().filename().string());
  // A single entry shows that the partly written data was removed and did not stay under another
  // name.
  EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
}

TEST_F(FtpTest, WithTheCipherOnAllButTheIdentifierIsEncipheredAndTheReplyIsNot) {
  ConfigRecord *c = Db_GetConfig();
  c->transferCipherEnabled = 1;
  std::memcpy(c->transferKeys, kKeys, 24);
  SendFile(WriteInput("a.txt", "0123456789"));
  ASSERT_EQ(g_sent.size(), 1u);
  std::vector<uint8_t> wire = g_sent[0].bytes;
  const std::vector<uint8_t> plain = FilePayload("a.txt", "0123456789");
  ASSERT_EQ(wire.size(), plain.size());
  // The identifier stays readable, so a receiver can tell a file from a reply before deciding
  // whether to decipher.
  EXPECT_EQ(wire[0], 0x00);
  EXPECT_NE(std::vector<uint8_t>(wire.begin() + 1, wire.end()), std::vector<uint8_t>(plain.begin() + 1, plain.end()));
  std::vector<uint8_t> back = wire;
  // Starts at index 1 and covers the other 18 bytes in place, CRC included. The cipher keeps the
  // length, so the wire form is 19 bytes like the plain one.
  TransferCipher_Decrypt(true, kKeys, back.data() + 1, back.size() - 1);
  EXPECT_EQ(back, plain);
  // The receiver with the same keys stores the plain file.
  g_sent.clear();
  Ftp_OnReceive(wire.data(), static_cast<int>(wire.size()));
  EXPECT_EQ(Download("a.txt"), "0123456789");
  ASSERT_EQ(g_sent.size(), 1u);
  // The cipher is still switched on here, yet the reply is the same plain text as without it.
  EXPECT_EQ(g_sent[0].bytes, Bytes(std::string("\x01OK download\\a.txt", 18) + '\0'));
  // Keys are never shown.
  const std::string lines = Lines();
  EXPECT_EQ(lines.find("0123456789ABCDEF"), std::string::npos);
}

TEST_F(FtpTest, AReceivedReplyIsPrintedEscaped) {
  const std::string ok = std::string("\x01OK download\\a.txt", 18) + '\0';
  Ftp_OnReceive(reinterpret_cast<const uint8_t *>(ok.data()), static_cast<int>(ok.size()));
  EXPECT_NE(Lines().find("[REMOTE][TRANSFER] OK download\\a.txt\n"), std::string::npos);
  // The length 10 ends right after the J, so the printing must stop at the given length and not
  // look for a NUL. The escape byte has to come out as the four characters \x1B.
  const std::string hostile = std::string("\x01" "FAIL \x1b[2J", 10);  // no NUL either
  Ftp_OnReceive(reinterpret_cast<const uint8_t *>(hostile.data()), static_cast<int>(hostile.size()));
  const std::string lines = Lines();
  EXPECT_EQ(lines.find('\x1b'), std::string::npos);
  EXPECT_NE(lines.find("[REMOTE][TRANSFER] FAIL \\x1B[2J\n"), std::string::npos) << lines;
}

TEST_F(FtpTest, OnlyAKnownStationGetsAQueuedTransfer) {
  Ftp_SetFileName("/tmp/a.txt");
  // The destination reaches the setDataAddress hook at once, even for an unknown station; the
  // check comes in Ftp_QueueTransfer, which then returns 0 and leaves queue and flags untouched.
  Ftp_SetDestination("ZZZ");
  EXPECT_EQ(g_dataAddress, "ZZZ");
  EXPECT_EQ(Ftp_QueueTransfer(), 0);
  EXPECT_EQ(Queue_Pop(Api_GetQueue()), nullptr);
  EXPECT_EQ(g_ackFlag, 0);
  Ftp_SetDestination("BBB");
  EXPECT_EQ(Ftp_QueueTransfer(), 1);
  EXPECT_EQ(g_ackFlag, 1);
  EXPECT_EQ(g_inlinkFlag, 1);
  // Popping hands the event to the test, which frees it at the end. It has the shape SendFile
  // builds by hand: one address, and the path as a NUL-terminated payload.
  auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->type, API_EV_FILE_TRANSFER);
  EXPECT_STREQ(ev->addresses[0], "BBB");
  EXPECT_EQ(ev->addressCount, 1);
  EXPECT_STREQ(ev->payload, "/tmp/a.txt");
  Api_FreeEvent(ev);
}

}  // namespace
