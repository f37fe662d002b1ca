// The payload layer as a routing table: for each identifier and transport,
// the call made and the bytes handed to it; then what a received payload of
// each identifier shows.
#include "datalink/payload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"

namespace {

std::string Hex(const uint8_t *b, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    s += buf;
  }
  return s;
}

std::vector<std::string> g_calls;
int g_queueResult = 0;
int g_queueFailAt = -1;  // the call (0-based) that the queue refuses

int Queue(const PayloadRequest *r) {
  const int n = static_cast<int>(g_calls.size());
  g_calls.push_back("queue " + std::to_string(r->transport) + " arq " + std::to_string(r->arq) + " " +
                    Hex(r->data, r->length));
  return n == g_queueFailAt ? -1 : g_queueResult;
}
int Async(const uint8_t *b, int n) {
  g_calls.push_back("async " + Hex(b, n));
  return 0;
}
int Submit(const PayloadRequest *r) {
  g_calls.push_back("fs1052 arq " + std::to_string(r->arq) + " id " + std::to_string(r->messageId) + " " +
                    Hex(r->data, r->length));
  return 3;  // the slot
}
void Rate() { g_calls.push_back("rate"); }

std::string Calls() {
  std::string s;
  for (const auto &c : g_calls) s += (s.empty() ? "" : "; ") + c;
  return s;
}

class PayloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    PayloadHooks h;
    h.queueDataMessage = Queue;
    h.sendAsync = Async;
    h.submitFs1052 = Submit;
    h.setAsyncRate = Rate;
    Payload_SetHooks(h);
    g_calls.clear();
    g_queueResult = 0;
    g_queueFailAt = -1;
    Texts();
  }
  void TearDown() override {
    Payload_SetHooks(PayloadHooks{});
    Db_ResetForTest();
  }
  // Event and data text printed since the last call.
  static std::pair<std::string, std::string> Texts() {
    std::string events, data;
    Display_TakeTexts(&events, &data);
    return {events, data};
  }
  static int Send(std::vector<uint8_t> payload, int transport, int arq = 1, int id = 7) {
    PayloadRequest r{};
    r.arq = static_cast<uint8_t>(arq);
    r.messageId = id;
    r.transport = transport;
    r.length = static_cast<int>(payload.size());
    r.data = payload.data();
    return Payload_Send(&r);
  }
};

struct Route {
  int pid;
  int transport;
  const char *calls;  // empty: not sent
};

// "HI" behind the identifier. Text loses its identifier on ALE messages;
// binary payloads go on the binary queue of their kind whole, then an empty
// message closes them; FS-1052 and 110A take every payload whole.
const Route kRoutes[] = {
    {4, TRANSPORT_DTM_BINARY, "queue 1 arq 1 4849"},
    {4, TRANSPORT_DTM_TEXT, "queue 2 arq 1 4849"},
    {4, TRANSPORT_DBM_BINARY, "queue 3 arq 1 4849"},
    {4, TRANSPORT_DBM_TEXT, "queue 4 arq 1 4849"},
    {4, TRANSPORT_FS1052, "fs1052 arq 1 id 7 044849"},
    {4, TRANSPORT_110A_ASYNC, "rate; async 044849"},
    {0, TRANSPORT_DTM_BINARY, ""},
    {0, TRANSPORT_DTM_TEXT, ""},
    {0, TRANSPORT_DBM_BINARY, "queue 3 arq 1 004849; queue 3 arq 1 "},
    {0, TRANSPORT_DBM_TEXT, "queue 3 arq 1 004849; queue 3 arq 1 "},
    {0, TRANSPORT_FS1052, "fs1052 arq 1 id 7 004849"},
    {0, TRANSPORT_110A_ASYNC, "rate; async 004849"},
    {1, TRANSPORT_DTM_BINARY, "queue 1 arq 1 014849; queue 1 arq 1 "},
    {1, TRANSPORT_DTM_TEXT, "queue 1 arq 1 014849; queue 1 arq 1 "},
    {1, TRANSPORT_DBM_BINARY, ""},
    {1, TRANSPORT_DBM_TEXT, ""},
    {1, TRANSPORT_FS1052, "fs1052 arq 1 id 7 014849"},
    {2, TRANSPORT_DTM_BINARY, ""},
    {3, TRANSPORT_DBM_BINARY, ""},
    {2, TRANSPORT_FS1052, "fs1052 arq 1 id 7 024849"},
    {5, TRANSPORT_DTM_TEXT, "queue 1 arq 1 054849; queue 1 arq 1 "},
    {6, TRANSPORT_DBM_TEXT, "queue 3 arq 1 064849; queue 3 arq 1 "},
    {7, TRANSPORT_DTM_BINARY, "queue 1 arq 1 074849; queue 1 arq 1 "},
    {7, TRANSPORT_DBM_BINARY, "queue 3 arq 1 074849; queue 3 arq 1 "},
    {8, TRANSPORT_DTM_BINARY, ""},
    {9, TRANSPORT_DBM_BINARY, ""},
    {255, TRANSPORT_DTM_TEXT, ""},
    {255, TRANSPORT_FS1052, "fs1052 arq 1 id 7 FF4849"},
    {4, 0, ""},
    {4, 7, ""},
};

TEST_F(PayloadTest, RoutingTable) {
  for (const Route &r : kRoutes) {
    g_calls.clear();
    Texts();
    const int rc = Send({static_cast<uint8_t>(r.pid), 'H', 'I'}, r.transport);
    const std::string where = "PID " + std::to_string(r.pid) + " transport " + std::to_string(r.transport);
    EXPECT_EQ(Calls(), r.calls) << where;
    const auto [events, data] = Texts();
    if (r.calls[0] == '\0') {
      EXPECT_EQ(rc, -1) << where;
      char line[64];
      std::snprintf(line, sizeof line, "[LOCAL][ERROR] Payload %.2X not sent by ", r.pid);
      EXPECT_NE(events.find(line), std::string::npos) << where << ": " << events;
    } else {
      EXPECT_GE(rc, 0) << where;
      EXPECT_EQ(events, "") << where;
    }
  }
}

TEST_F(PayloadTest, TheResultIsTheTransportsOwn) {
  EXPECT_EQ(Send({4, 'H', 'I'}, TRANSPORT_FS1052), 3);  // the slot
  g_queueResult = 1;                                    // queue nearly full
  EXPECT_EQ(Send({4, 'H', 'I'}, TRANSPORT_DTM_TEXT), 1);
  EXPECT_EQ(Send({7, 'H', 'I'}, TRANSPORT_DTM_TEXT), 1);
}

TEST_F(PayloadTest, ARefusedQueueIsNotSent) {
  g_queueFailAt = 0;
  EXPECT_EQ(Send({4, 'H', 'I'}, TRANSPORT_DBM_TEXT), -1);
  // The payload refused: no empty message follows it.
  g_calls.clear();
  EXPECT_EQ(Send({0, 'H', 'I'}, TRANSPORT_DBM_BINARY), -1);
  EXPECT_EQ(Calls(), "queue 3 arq 1 004849");
  // The closing message refused: the payload is not whole at the receiver.
  g_calls.clear();
  g_queueFailAt = 1;
  EXPECT_EQ(Send({0, 'H', 'I'}, TRANSPORT_DBM_BINARY), -1);
  EXPECT_NE(Texts().first.find("Payload 00 not sent by DBM"), std::string::npos);
}

TEST_F(PayloadTest, EmptyPayloadsAreNotSent) {
  EXPECT_EQ(Send({}, TRANSPORT_FS1052), -1);
  EXPECT_EQ(Send({4}, TRANSPORT_DTM_TEXT), -1);  // no text behind the identifier
  EXPECT_EQ(Calls(), "");
  PayloadRequest r{};
  r.transport = TRANSPORT_FS1052;
  r.length = 3;  // no data
  EXPECT_EQ(Payload_Send(&r), -1);
  EXPECT_EQ(Payload_Send(nullptr), -1);
}

TEST_F(PayloadTest, NoTransportInstalledIsNotSent) {
  PayloadHooks h;
  h.submitFs1052 = Submit;
  Payload_SetHooks(h);
  EXPECT_EQ(Send({4, 'H', 'I'}, TRANSPORT_DTM_TEXT), -1);
  EXPECT_EQ(Send({4, 'H', 'I'}, TRANSPORT_110A_ASYNC), -1);
  EXPECT_EQ(Calls(), "");
}

// Ten A: the case-swapped code is the shortest (43 bits, codec test vector
// E2 E1 84 7C 78 00), so the identifier becomes 7.
const std::vector<uint8_t> kTenA = {4, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};

TEST_F(PayloadTest, AcknowledgedTextGoesCompressedWhenItPays) {
  Db_SetChatCompression(1);
  std::vector<uint8_t> p = kTenA;
  const std::vector<uint8_t> before = p;
  PayloadRequest r{};
  r.arq = 1;
  r.transport = TRANSPORT_DTM_TEXT;
  r.length = static_cast<int>(p.size());
  r.data = p.data();
  EXPECT_EQ(Payload_Send(&r), 0);
  EXPECT_EQ(Calls(), "queue 1 arq 1 07E2E1847C7800; queue 1 arq 1 ");
  // The caller's request and text are left as they were.
  EXPECT_EQ(p, before);
  EXPECT_EQ(r.transport, TRANSPORT_DTM_TEXT);
  EXPECT_EQ(r.length, 11);
  g_calls.clear();
  Send(kTenA, TRANSPORT_FS1052);
  EXPECT_EQ(Calls(), "fs1052 arq 1 id 7 07E2E1847C7800");
}

TEST_F(PayloadTest, TextGoesPlainWhenItHasNoCodeOrIsBroadcastOrCompressionIsOff) {
  Db_SetChatCompression(1);
  // abc: 7-bit packing, three bytes (identifier 5, C3 D1 18), though no shorter.
  Send({4, 'a', 'b', 'c'}, TRANSPORT_FS1052);
  // A byte above 0x7F has no code.
  Send({4, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0xE9}, TRANSPORT_FS1052);
  // Broadcast text is never compressed.
  Send(kTenA, TRANSPORT_FS1052, 0);
  EXPECT_EQ(Calls(),
            "fs1052 arq 1 id 7 05C3D118; fs1052 arq 1 id 7 04414141414141414141E9; "
            "fs1052 arq 0 id 7 0441414141414141414141");
  g_calls.clear();
  Db_SetChatCompression(0);
  Send(kTenA, TRANSPORT_FS1052);
  EXPECT_EQ(Calls(), "fs1052 arq 1 id 7 0441414141414141414141");
}

// The data text after the line that names a received text's kind and sender.
std::string Body(const std::string &data) {
  const size_t eol = data.find('\n');
  return eol == std::string::npos ? data : data.substr(eol + 1);
}

TEST_F(PayloadTest, ReceivedTextIsShownInTheDataText) {
  const uint8_t plain[] = {4, 'H', 'E', 'L', 'L', 'O', '\n'};
  Payload_Receive(plain, sizeof plain);
  EXPECT_EQ(Body(Texts().second), "HELLO\n");
  const uint8_t swapped[] = {7, 0xE2, 0xE1, 0x84, 0x7C, 0x78, 0x00};
  Payload_Receive(swapped, sizeof swapped);
  EXPECT_EQ(Body(Texts().second), "AAAAAAAAAA\n");  // a text always ends its line
  // abc packed in 7 bits (codec test vector).
  const uint8_t packed[] = {5, 0xC3, 0xD1, 0x18};
  Payload_Receive(packed, sizeof packed);
  EXPECT_EQ(Body(Texts().second), "abc\n");
}

// A received text says how it came and from whom, in a line of the form of
// the event lines, before the text.
TEST_F(PayloadTest, ReceivedTextNamesItsKindAndSender) {
  const uint8_t plain[] = {4, 'H', 'I'};
  Payload_ReceiveFrom("FS-1052", "K1ABC", plain, sizeof plain);
  const std::string data = Texts().second;
  ASSERT_GT(data.size(), 10u);
  EXPECT_EQ(data.substr(0, 1), "[");
  EXPECT_EQ(data.substr(9, 2), "][");
  EXPECT_EQ(data.substr(data.find("][FS-1052]")), "][FS-1052][K1ABC          ]\nHI\n") << data;
}

TEST_F(PayloadTest, ReceivedControlBytesAreShownEscaped) {
  const uint8_t hostile[] = {4, 'A', 0x1B, '[', '2', 'J', 'B'};
  Payload_Receive(hostile, sizeof hostile);
  EXPECT_EQ(Body(Texts().second), "A\\x1B[2JB\n");
}

TEST_F(PayloadTest, UnknownAndIgnoredIdentifiers) {
  const uint8_t nine[] = {9, 'X'};
  Payload_Receive(nine, sizeof nine);
  EXPECT_EQ(Texts().first, "Unknown PID received 09\n");
  const uint8_t big[] = {0xFF};
  Payload_Receive(big, 1);
  EXPECT_EQ(Texts().first, "Unknown PID received FF\n");
  const uint8_t two[] = {2, 'X'}, three[] = {3, 'X'};
  Payload_Receive(two, 2);
  Payload_Receive(three, 2);
  Payload_Receive(nine, 0);  // length 0: ignored
  Payload_Receive(nullptr, 5);
  const auto [events, data] = Texts();
  EXPECT_EQ(events, "");
  EXPECT_EQ(data, "");
}

}  // namespace
