// The next transmitted frame: TO and FROM addresses, terminator, message
// sections on five queues, and one sender per kind of frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DataMessage;

enum FrameSectionType {
  SECTION_AMD = 0,
  SECTION_AQC_TEXT = 1,
  SECTION_LQA = 3,
  SECTION_DTM_ARQ = 4,
  SECTION_DBM_ARQ = 5,
  SECTION_DTM = 6,
  SECTION_DBM = 7,
  SECTION_TIME_EXCHANGE = 8,
  SECTION_CONTROL_WORDS = 9,
};

// One unit of message content for a frame. Heap record; the queue that holds
// it owns it (DTM and DBM messages stay owned by the data-message queue).
struct FrameSection {
  int type = SECTION_AMD;
  int value = 0;                  // LQA request flag, ARQ value
  char address[16] = {};          // LQA: station address
  std::string text;               // AMD text, AQC dictionary codes
  std::vector<uint32_t> words;    // ready-made words (types 8, 9)
  const DataMessage *message = nullptr;
};

constexpr int kFrameToSlots = 20;
constexpr int kFrameMaxTo = 15;
constexpr int kSectionQueueSize = 30;
constexpr int kTerminatorThisIs = 5;
constexpr int kTerminatorThisWas = 3;

void AleFrame_Init();
void AleFrame_SetToAddress(const char *address);
void AleFrame_SetToAddresses(const char *const *addresses, int count);
const char *AleFrame_GetToAddress();
const char *AleFrame_GetFirstToAddress();
int AleFrame_GetToCount();
const char *AleFrame_GetToAddressAt(int slot);
const char *AleFrame_ToAddressText();
void AleFrame_SetFromAddress(const char *address);
void AleFrame_SetFromCurrentChannel();
const char *AleFrame_GetFromAddress();
void AleFrame_SetDataAddress(const char *address);
const char *AleFrame_GetDataAddress();
void AleFrame_SetTerminatorThisIs();
void AleFrame_SetTerminatorThisWas();
int AleFrame_GetTerminator();
void AleFrame_SetPollLqa(int on);
int AleFrame_IsPollLqa();
void AleFrame_SetNoReplyExpected(int on);
int AleFrame_IsNoReplyExpected();
void AleFrame_SetTerminateAfterSend(int on);
int AleFrame_IsTerminateAfterSend();

// Section queues; each returns 1 when queued, 0 when the queue is full (the
// caller keeps and frees the section then).
int AleFrame_QueueOperatorSection(FrameSection *section);
int AleFrame_QueueCallSection(FrameSection *section);
int AleFrame_QueueResponseSection(FrameSection *section);
int AleFrame_QueueAckSection(FrameSection *section);
int AleFrame_QueueLinkedSection(FrameSection *section);
void AleFrame_QueueAmdSection(const char *text);
void AleFrame_QueueAqcTextSection(const char *text);
FrameSection *AleFrame_NewAmdSection(const char *text);
FrameSection *AleFrame_NewControlSection(const std::uint32_t *words, int count);
void AleFrame_FreeSection(FrameSection *section);
// Takes a section out of whichever queues hold it (a data segment released
// before its frame went out); the number of places it was found in.
int AleFrame_RemoveSection(const FrameSection *section);
int AleFrame_HasCallSections();
int AleFrame_AnySectionQueued();
void AleFrame_ClearAllSections();
void AleFrame_DropResponseSections();
int AleFrame_QueuedCount(int queue);   // 0 operator, 1 call, 2 response, 3 ack, 4 linked

// Frame senders.
void AleFrame_SendScanningCall();
void AleFrame_SendCall();
void AleFrame_SendResponse();
void AleFrame_SendAck();
void AleFrame_SendLinked();
void AleFrame_SendLinkedResponse();
void AleFrame_SendLinkedAck();
void AleFrame_SendTerminate();
void AleFrame_SendSoundThisWas();
void AleFrame_SendSoundThisIs();
void AleFrame_SendReport();
void AleFrame_SendLinkedReport();
