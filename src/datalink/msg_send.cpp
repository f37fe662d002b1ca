/*
 * Sends queued messages one station at a time, over links that the hooks call and clear.
 * MsgSend_QueueMessage copies an API event into a slot and appends the slot's index to the queue;
 * link events and confirmations enter through MsgSend_OnEvent, and Step moves the state through
 * calling, linked and clearing. The head stays in the queue while it is called and sent, until it
 * is confirmed or failed. One recursive lock covers the slots, queue, state, hooks and callback,
 * and is held while hooks and the callback run.
 */
#include "datalink/msg_send.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "core/api_queue.h"
#include "core/display/display.h"
#include "datalink/dlp_host.h"

namespace {

struct Slot {
  bool inUse = false;
  PayloadRequest request{};
  std::vector<uint8_t> data;  // the slot's own copy; request.data points here
};

struct MsgSendModule {
  // The engine worker (API events) and the data link's event thread
  // (confirmations) both drive the machine: one lock for all of it. A hook
  // that comes back in on the same thread must not deadlock.
  std::recursive_mutex lock;
  Slot slots[MSGSEND_SLOTS];
  std::deque<int> queue;  // slot indexes, in order of arrival
  int state = MSGSEND_IDLE;
  MsgSendHooks hooks;
  void (*callback)(int, int) = nullptr;

  // The hooks are kept but the callback is dropped, so it has to be set again after MsgSend_Init.
  // Waiting messages go without a failure notice.
  void Reset() {
    for (Slot &s : slots) s = Slot{};
    queue.clear();
    state = MSGSEND_IDLE;
    callback = nullptr;
  }
};

MsgSendModule &M() {
  static MsgSendModule m;
  return m;
}

int AllocSlot() {
  for (int i = 0; i < MSGSEND_SLOTS; ++i) {
    if (!M().slots[i].inUse) {
      M().slots[i].inUse = true;
      return i;
    }
  }
  return -1;
}

// Wipes the destination and the data too, so an address still to be compared or passed on must be
// used before this call.
void FreeSlot(int i) {
  if (i < 0 || i >= MSGSEND_SLOTS) return;
  M().slots[i] = Slot{};
}

const char *Address(int i) { return M().slots[i].request.destination; }

bool SameAddress(int a, int b) { return std::strcmp(Address(a), Address(b)) == 0; }

void Failed(int i) {
  const PayloadRequest &r = M().slots[i].request;
  Display_Print("[%s][LOCAL][ERROR] Queued message ID %d for %s not delivered\n", Display_TimeStamp(), r.messageId,
                r.destination);
  MsgSend_Notify(MSGSEND_EV_FAILED, r.messageId);
}

void CallNext() {
  MsgSendModule &m = M();
  if (m.queue.empty()) {
    m.state = MSGSEND_IDLE;
    return;
  }
  if (m.hooks.setTerminatorThisIs) m.hooks.setTerminatorThisIs();
  if (m.hooks.callAddress) m.hooks.callAddress(Address(m.queue.front()), "");
  m.state = MSGSEND_CALLING;
}

// The head failed: so does every message for its station; the others keep
// their order. The link (or the call) to the station is cleared.
void FailDestination() {
  MsgSendModule &m = M();
  if (m.queue.empty()) {
    m.state = MSGSEND_IDLE;
    return;
  }
  const int head = m.queue.front();
  m.queue.pop_front();
  Failed(head);
  // One turn of the queue: the count is fixed first, then each entry is taken from the front and
  // put back at the end if it is for another station. With stations A B A C, the head A and the
  // second A fail, leaving B C in order.
  const size_t behind = m.queue.size();
  for (size_t k = 0; k < behind; ++k) {
    const int s = m.queue.front();
    m.queue.pop_front();
    if (SameAddress(s, head)) {
      Failed(s);
      FreeSlot(s);
    } else {
      m.queue.push_back(s);
    }
  }
  // The head's slot is kept until here because the loop compares against its address and the hook
  // is passed it.
  if (m.hooks.clearAddress) m.hooks.clearAddress(Address(head), "");
  FreeSlot(head);
  m.state = MSGSEND_CLEARING;
}

// Hands the head to the data link; false when it refused it (the head's
// station is then failed, else the machine would wait for a confirmation
// that cannot come).
bool SubmitHead() {
  // The queue must not be empty here; both callers test that first.
  MsgSendModule &m = M();
  const PayloadRequest &r = m.slots[m.queue.front()].request;
  const int rc = m.hooks.submit ? m.hooks.submit(&r) : DlpHost_SubmitMessage(&r);
  if (rc >= 0) return true;
  FailDestination();
  return false;
}

void Step(int event) {
  MsgSendModule &m = M();
  switch (m.state) {
    case MSGSEND_IDLE:
      if (event == MSGSEND_EV_LINKED) m.state = MSGSEND_LINKED;
      else if (event == MSGSEND_EV_QUEUED) CallNext();
      break;
    case MSGSEND_CALLING:
      if (event == MSGSEND_EV_LINKED) {
        if (m.queue.empty()) {
          m.state = MSGSEND_LINKED;
        } else if (SubmitHead()) {
          // Reached only when the head was accepted; after a refusal FailDestination has already
          // set CLEARING, which must not be overwritten.
          m.state = MSGSEND_LINKED;
        }
      } else if (event == MSGSEND_EV_UNLINKED) {
        m.state = MSGSEND_IDLE;
      } else if (event == MSGSEND_EV_CALL_FAILED) {
        FailDestination();
      }
      break;
    case MSGSEND_LINKED:
      if (event == MSGSEND_EV_UNLINKED) {
        m.state = MSGSEND_IDLE;
      } else if (event == MSGSEND_EV_CONFIRMED) {
        if (m.queue.empty()) break;  // a confirmation of no queued message
        const int old = m.queue.front();
        m.queue.pop_front();
        // The next message for the same station goes out on the open link; the comparison comes
        // before FreeSlot wipes the old address. With A A B, the first confirmation submits the
        // second A and the next one clears A; B is called once the link is down.
        if (!m.queue.empty() && SameAddress(m.queue.front(), old)) {
          FreeSlot(old);
          SubmitHead();  // stays LINKED, or CLEARING when refused
        } else {
          if (m.hooks.clearAddress) m.hooks.clearAddress(Address(old), "");
          FreeSlot(old);
          m.state = MSGSEND_CLEARING;
        }
      } else if (event == MSGSEND_EV_FAILED) {
        FailDestination();
      }
      break;
    case MSGSEND_CLEARING:
      if (event == MSGSEND_EV_UNLINKED) CallNext();
      break;
    default:
      break;
  }
}

}  // namespace

void MsgSend_SetHooks(const MsgSendHooks &hooks) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  M().hooks = hooks;
}

void MsgSend_Init() {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  M().Reset();
}

void MsgSend_SetCallback(void (*callback)(int, int)) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  M().callback = callback;
}

// Runs the callback under the lock: it may call back in on its own thread, while other threads
// wait until it returns.
void MsgSend_Notify(int code, int messageId) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  void (*cb)(int, int) = M().callback;
  if (cb) cb(code, messageId);
}

void MsgSend_QueueMessage(ApiEvent *ev) {
  if (!ev) return;
  if (ev->type == API_EV_MSG_LINK_DOWN) {
    MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
    return;
  }
  if (ev->type == API_EV_MSG_LINKED) {
    MsgSend_OnEvent(MSGSEND_EV_LINKED);
    return;
  }
  if (ev->type != API_EV_QUEUE_MESSAGE) return;
  char address[sizeof(PayloadRequest{}.destination)] = "";
  // The precision stops the read at API_ADDRESS_SIZE characters, so the source needs no terminator
  // there, and snprintf cuts and terminates the copy.
  if (ev->addressCount > 0) std::snprintf(address, sizeof address, "%.*s", API_ADDRESS_SIZE, ev->addresses[0]);
  if (ev->length <= 0 || !address[0]) {
    Display_Print("[%s][LOCAL][ERROR] Queued message without %s: not queued\n", Display_TimeStamp(),
                  ev->length <= 0 ? "text" : "a station");
    return;
  }
  std::lock_guard<std::recursive_mutex> g(M().lock);
  const int i = AllocSlot();
  if (i < 0) {
    Display_Print("[%s][LOCAL][ERROR] Message queue full (%d): message for %s not queued\n", Display_TimeStamp(),
                  MSGSEND_SLOTS, address);
    return;
  }
  Slot &s = M().slots[i];
  s.data.assign(reinterpret_cast<const uint8_t *>(ev->payload),
                reinterpret_cast<const uint8_t *>(ev->payload) + ev->length);
  std::memcpy(s.request.destination, address, sizeof s.request.destination);
  s.request.arq = 0;  // FS-1052 broadcast messages: sent and then confirmed
  s.request.priority = 0;
  s.request.messageId = ev->arg;
  s.request.transport = TRANSPORT_FS1052;
  s.request.length = ev->length;
  // Set after assign, which may move the bytes; the pointer then holds as long as the slot is in
  // use.
  s.request.data = s.data.data();
  M().queue.push_back(i);
  if (M().queue.size() == 1) Step(MSGSEND_EV_QUEUED);
}

void MsgSend_OnEvent(int event) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  Step(event);
}

int MsgSend_GetState() {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  return M().state;
}

// Counts the head too, even while it is being sent.
int MsgSend_QueuedCount() {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  return static_cast<int>(M().queue.size());
}
