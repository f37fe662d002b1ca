// The console's FS1052 command: a typed text goes to the data link for the
// named station, and to queued delivery when no call is up.
#include "station/console_data.h"

#include <gtest/gtest.h>

#include <string>

#include "ale/link/link_sm.h"
#include "ale/session/session.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/safe_queue.h"
#include "datalink/dlp_host.h"
#include "datalink/ftp.h"
#include "datalink/payload.h"

namespace {

std::vector<std::string> g_sent;
int Submit(const PayloadRequest *r) {
  g_sent.push_back(std::to_string(r->transport) + " arq " + std::to_string(r->arq) + " " +
                   std::string(reinterpret_cast<const char *>(r->data), static_cast<size_t>(r->length)));
  return 0;
}
int Async(const uint8_t *b, int n) {
  g_sent.push_back("async " + std::string(reinterpret_cast<const char *>(b), static_cast<size_t>(n)));
  return 0;
}
void NoRate() {}
bool Known(const char *a) { return Db_FindOtherAddress(a) != nullptr; }

class ConsoleDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    Db_GetConfig()->modemEnable = 1;
    Db_SetModemMode(1);
    LinkSm_ResetForTest();
    LinkSm_Init();  // scanning stopped: no call
    Api_CreateQueue();
    while (void *ev = Queue_Pop(Api_GetQueue())) Api_FreeEvent(static_cast<ApiEvent *>(ev));
    ConsoleData_ResetForTest();
    PayloadHooks h;
    h.submitFs1052 = Submit;
    h.sendAsync = Async;
    h.setAsyncRate = NoRate;
    Payload_SetHooks(h);
    FtpHooks f;
    f.isKnownStation = Known;
    Ftp_SetHooks(f);
    Ftp_ResetForTest();
    g_sent.clear();
    std::string e, d;
    Display_TakeTexts(&e, &d);
  }
  void TearDown() override {
    Ftp_SetHooks(FtpHooks{});
    Ftp_ResetForTest();
    Payload_SetHooks(PayloadHooks{});
    ConsoleData_ResetForTest();
    while (void *ev = Queue_Pop(Api_GetQueue())) Api_FreeEvent(static_cast<ApiEvent *>(ev));
    LinkSm_ResetForTest();
    Db_ResetForTest();
  }
  static std::string Events() {
    std::string e, d;
    Display_TakeTexts(&e, &d);
    return e;
  }
};

TEST_F(ConsoleDataTest, ATypedTextWithoutACallGoesToQueuedDeliveryOnly) {
  EXPECT_TRUE(ConsoleData_TakeLine("fs1052 arq bbb"));
  EXPECT_TRUE(ConsoleData_TakeLine("first line"));
  EXPECT_TRUE(ConsoleData_TakeLine("KEEPS its case\r"));
  EXPECT_TRUE(ConsoleData_TakeLine("."));
  // Not in a call: queued delivery is to call BBB and submit the text once
  // linked; nothing goes to the data link now (it would go twice).
  ASSERT_EQ(LinkSm_IsNotInCall(), 1);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(g_fs1052Dlp.GetStatus().remoteAddress, std::string("BBB"));
  auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->type, API_EV_QUEUE_MESSAGE);
  EXPECT_STREQ(ev->addresses[0], "BBB");
  EXPECT_EQ(std::string(ev->payload, static_cast<size_t>(ev->length)), "\x04" "first line\nKEEPS its case\n");
  Api_FreeEvent(ev);
  // Lines after the end are commands again.
  EXPECT_FALSE(ConsoleData_TakeLine("CALL BBB"));
}

TEST_F(ConsoleDataTest, ATypedTextInALinkGoesToTheDataLink) {
  Ale_Session().linkState = LS_LINKED_IDLE;  // a link is up
  ASSERT_EQ(LinkSm_IsNotInCall(), 0);
  ConsoleData_TakeLine("FS1052 ARQ BBB");
  ConsoleData_TakeLine("in the link");
  ConsoleData_TakeLine(".");
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0], "5 arq 1 \x04in the link\n");
  EXPECT_EQ(Queue_Pop(Api_GetQueue()), nullptr);
}

TEST_F(ConsoleDataTest, BroadcastAndAsynchronousModes) {
  Ale_Session().linkState = LS_LINKED_IDLE;  // a link is up
  ConsoleData_TakeLine("FS1052 BRD AAA");
  ConsoleData_TakeLine("to all");
  ConsoleData_TakeLine(".");
  Db_SetModemMode(0);
  ConsoleData_TakeLine("FS1052 ARQ AAA");
  ConsoleData_TakeLine("async");
  ConsoleData_TakeLine(".");
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0], "5 arq 0 \x04to all\n");
  EXPECT_EQ(g_sent[1], "async \x04" "async\n");
}

TEST_F(ConsoleDataTest, BadCommandsSayHowAndSendNothing) {
  for (const char *line : {"FS1052", "FS1052 BBB", "FS1052 XYZ BBB", "FS1052 ARQ BBB CCC"}) {
    EXPECT_TRUE(ConsoleData_TakeLine(line)) << line;
    EXPECT_EQ(Events(), "FS1052: give ARQ or BRD and the station's address (at most 15 characters)\n") << line;
    EXPECT_FALSE(ConsoleData_TakeLine("OPTIONS")) << line;  // no text being typed
  }
  // An address the console could not call is refused with the address rule.
  for (const char *line : {"FS1052 ARQ ABCDEFGHIJKLMNOP", "FS1052 ARQ K1-AB", "FTP DBM K1-AB /tmp/x"}) {
    EXPECT_TRUE(ConsoleData_TakeLine(line)) << line;
    EXPECT_NE(Events().find(": AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?\n"), std::string::npos) << line;
    EXPECT_FALSE(ConsoleData_TakeLine("OPTIONS")) << line;
  }
  // An empty text sends nothing.
  ConsoleData_TakeLine("FS1052 ARQ BBB");
  ConsoleData_TakeLine(".");
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(Queue_Pop(Api_GetQueue()), nullptr);
  // Other lines are left to the command language.
  EXPECT_FALSE(ConsoleData_TakeLine(""));
  EXPECT_FALSE(ConsoleData_TakeLine("DTM"));
  EXPECT_FALSE(ConsoleData_TakeLine("FS10"));
}

// With the 110A modem off nothing could carry the text: the command says so
// at once, before the operator types it, and the lines after it are left to
// the command language.
TEST_F(ConsoleDataTest, WithTheModemOffATextIsRefusedAtOnce) {
  Db_GetConfig()->modemEnable = 0;
  for (int mode : {1, 0}) {  // FS-1052 and asynchronous
    Db_SetModemMode(mode);
    EXPECT_TRUE(ConsoleData_TakeLine("FS1052 ARQ BBB")) << mode;
    EXPECT_EQ(Events(), "FS1052: the 110A modem is off: no FS1052 text\n") << mode;
    EXPECT_FALSE(ConsoleData_TakeLine("OPTIONS")) << mode;
  }
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(Queue_Pop(Api_GetQueue()), nullptr);
}

TEST_F(ConsoleDataTest, FtpQueuesTheFileForAKnownStationByTheTransportNamed) {
  OtherAddressRecord bbb{};
  std::snprintf(bbb.name, sizeof bbb.name, "BBB");
  ASSERT_NE(Db_AddOtherAddress(&bbb), nullptr);
  Db_GetConfig()->modemEnable = 1;
  EXPECT_TRUE(ConsoleData_TakeLine("ftp fs1052 bbb  /tmp/my files/a b.txt  "));
  EXPECT_EQ(Ftp_GetTransportMode(), FTP_MODE_FS1052);
  auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->type, API_EV_FILE_TRANSFER);
  EXPECT_STREQ(ev->addresses[0], "BBB");
  EXPECT_STREQ(ev->payload, "/tmp/my files/a b.txt");
  Api_FreeEvent(ev);
  EXPECT_TRUE(ConsoleData_TakeLine("FTP DBM BBB a.txt"));
  EXPECT_EQ(Ftp_GetTransportMode(), FTP_MODE_ALE_DBM);
  ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
  ASSERT_NE(ev, nullptr);
  EXPECT_STREQ(ev->payload, "a.txt");
  Api_FreeEvent(ev);
  Events();
  // An unknown station, a missing path or transport, FS1052 without the modem.
  EXPECT_TRUE(ConsoleData_TakeLine("FTP DBM ZZZ a.txt"));
  EXPECT_EQ(Events(), "FTP: ZZZ is not a known station: nothing sent\n");
  for (const char *line : {"FTP", "FTP DBM BBB", "FTP ARQ BBB a.txt"}) {
    EXPECT_TRUE(ConsoleData_TakeLine(line)) << line;
    EXPECT_EQ(Events(), "FTP: give DBM or FS1052, the station's address and the file's path\n") << line;
  }
  EXPECT_TRUE(ConsoleData_TakeLine("FTP DBM ABCDEFGHIJKLMNOP a.txt"));
  EXPECT_EQ(Events(), "FTP: ABCDEFGHIJKLMNOP: AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?\n");
  Db_GetConfig()->modemEnable = 0;
  EXPECT_TRUE(ConsoleData_TakeLine("FTP FS1052 BBB a.txt"));
  EXPECT_EQ(Events(), "FTP: the 110A modem is off: no FS1052 transfer\n");
  EXPECT_EQ(Queue_Pop(Api_GetQueue()), nullptr);
}

}  // namespace
