#include "ale/frame/data_message.h"

#include "ale/session/engine_state.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  MessageAcks acks;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_DATA_MESSAGE); }

}  // namespace

void DataMessage_SetAcks(const MessageAcks &acks) { S().acks = acks; }
void DataMessage_AckDtm(int header) {
  if (S().acks.dtmAcked) S().acks.dtmAcked(header);
}
void DataMessage_AckDbm(int header) {
  if (S().acks.dbmAcked) S().acks.dbmAcked(header);
}
