#include "ale/frame/data_message.h"

namespace {

MessageAcks g_acks;

}  // namespace

void DataMessage_SetAcks(const MessageAcks &acks) { g_acks = acks; }
void DataMessage_AckDtm(int header) {
  if (g_acks.dtmAcked) g_acks.dtmAcked(header);
}
void DataMessage_AckDbm(int header) {
  if (g_acks.dbmAcked) g_acks.dbmAcked(header);
}
