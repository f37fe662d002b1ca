/*
 * Sends short commands over a serial port one at a time, giving each a limited wait for its reply.
 * Commands are copied into fixed slots (length byte, then payload) of one ring, while a circular
 * list of slot numbers keeps the sending order. Enqueue writes at once only when nothing is in
 * flight; after that, Release or OnTimeout pops the head, writes the next command and starts its
 * timer. One non-recursive mutex guards this state, and the methods ending in Locked need their
 * caller to hold it. Thin wrappers expose three shared queues.
 */
#include "radio/command_queue.h"

#include <cstring>

#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "platform/serial_port.h"
#include "radio/serial_ports.h"

// The name, the dropped text and the port are kept as bare pointers and not deleted here, so they
// must outlive the queue. A payload length is stored in one byte, so slotSize must not exceed 256.
PacedCommandQueue::PacedCommandQueue(const char* name, int slots, int slotSize, int timerId,
                                     SerialPort* port, TraceFn trace, const char* dropped)
    : name_(name), dropped_(dropped), slots_(slots), slotSize_(slotSize), timerId_(timerId), port_(port), trace_(trace) {
  ring_ = new uint8_t[static_cast<size_t>(slots) * slotSize]();
  busy_ = new bool[slots]();
  hold_ = new int[slots]();
  fifo_ = new int[slots]();
  spare_ = new uint8_t[slotSize]();
}

PacedCommandQueue::~PacedCommandQueue() {
  delete[] ring_;
  delete[] busy_;
  delete[] hold_;
  delete[] fifo_;
  delete[] spare_;
}

// Searches round-robin from the slot after the last one handed out; -1 after a full lap of busy
// ones. The slot is not marked busy here, so a slot used only for building needs no release. With
// 150 slots of 50 bytes, offset 7450 gives slot 149 and leaves 7500, which the next call turns
// back to 0.
int PacedCommandQueue::HandOutLocked() {
  for (int tries = 0; tries < slots_; ++tries) {
    if (nextOffset_ >= slots_ * slotSize_) nextOffset_ = 0;
    int slot = nextOffset_ / slotSize_;
    nextOffset_ += slotSize_;
    if (!busy_[slot]) return slot;
  }
  return -1;
}

// Callers are not told about a failed write: a queued command that was lost still holds its place
// until a reply or the timer pops it, and is not retried.
void PacedCommandQueue::PutLocked(const uint8_t* bytes, int len) {
  // Only bytes that really went out are traced and counted.
  if (!port_ || !port_->IsOpen()) return;
  // The port and the trace function run with the mutex held, so neither may call back into this
  // queue.
  const int rc = port_->Write(bytes, static_cast<size_t>(len));
  if (rc == SERIAL_ERR_FULL) {
    // The peer stopped reading: one line per burst, not one per frame.
    if (!dropping_) Display_Print("ERROR %s Output Full, %s\n", name_, dropped_);
    dropping_ = true;
    return;
  }
  // Other errors leave dropping_ as it was; a successful write ends the burst.
  if (rc != SERIAL_OK) return;
  dropping_ = false;
  written_ += len;
  if (trace_) trace_(bytes, len);
}

void PacedCommandQueue::WriteLocked(int slot) {
  const uint8_t* s = ring_ + static_cast<size_t>(slot) * slotSize_;
  PutLocked(s + 1, s[0]);
}

void PacedCommandQueue::PopHeadLocked() {
  if (count_ == 0) return;
  busy_[fifo_[head_]] = false;
  head_ = (head_ + 1) % slots_;
  --count_;
}

namespace {
constexpr int kHoldMs = 50;  // a command in flight waits this long for its reply
}  // namespace

bool PacedCommandQueue::Send(const uint8_t* bytes, int len) { return Enqueue(bytes, len, false, kHoldMs); }

bool PacedCommandQueue::SendAhead(const uint8_t* bytes, int len) { return Enqueue(bytes, len, true, kHoldMs); }

// The hold can only lengthen the usual wait: 20 becomes 50, 400 stays 400.
bool PacedCommandQueue::SendHeld(const uint8_t* bytes, int len, int holdMs) {
  return Enqueue(bytes, len, false, holdMs < kHoldMs ? kHoldMs : holdMs);
}

void PacedCommandQueue::StartTimerLocked(int slot) { Timer_Start(timerId_, static_cast<unsigned>(hold_[slot])); }

bool PacedCommandQueue::Enqueue(const uint8_t* bytes, int len, bool ahead, int holdMs) {
  if (!bytes || len < 1 || len > Payload()) {
    Display_Print("ERROR %s Command Refused, length %d\n", name_, len);
    std::lock_guard<std::mutex> lk(mu_);
    ++refused_;
    return false;
  }
  std::lock_guard<std::mutex> lk(mu_);
  int slot = HandOutLocked();
  if (slot < 0 || count_ == slots_) {
    ++refused_;
    if (Display_CurrentLine().empty())
      Display_Print("ERROR %s Queue Overflowed\n", name_);
    else
      Display_Print("ERROR %s Queue Overflowed: line not taken -%s-\n", name_, Display_CurrentLine().c_str());
    return false;
  }
  uint8_t* s = ring_ + static_cast<size_t>(slot) * slotSize_;
  memmove(s + 1, bytes, static_cast<size_t>(len));  // bytes may be this very slot
  s[0] = static_cast<uint8_t>(len);
  busy_[slot] = true;
  // Kept by slot, so the wait stays with its command however the order in fifo_ shifts.
  hold_[slot] = holdMs;
  // Taken before count_ grows. When something is already in flight, the write is left to Release
  // or OnTimeout.
  bool idle = count_ == 0;
  // With fewer than two queued, the tail is already the right place. With A, B, C from index 0, C
  // moves to 3, B to 2 and the new X lands at 1: A, X, B, C. Going from the back copies each entry
  // before it is overwritten.
  if (ahead && count_ > 1) {
    // Those waiting move back by one; the head stays in flight.
    for (int i = count_; i > 1; --i) fifo_[(head_ + i) % slots_] = fifo_[(head_ + i - 1) % slots_];
    fifo_[(head_ + 1) % slots_] = slot;
  } else {
    fifo_[(head_ + count_) % slots_] = slot;
  }
  ++count_;
  if (idle) {
    WriteLocked(slot);
    StartTimerLocked(slot);
  }
  return true;
}

// True means the length was accepted, not that the bytes reached the port.
bool PacedCommandQueue::SendNow(const uint8_t* bytes, int len) {
  if (!bytes || len < 1 || len > Payload()) {
    Display_Print("ERROR %s Command Refused, length %d\n", name_, len);
    std::lock_guard<std::mutex> lk(mu_);
    ++refused_;
    return false;
  }
  std::lock_guard<std::mutex> lk(mu_);
  int slot = HandOutLocked();
  if (slot < 0) {
    // Every slot waits: write from the spare area, nothing queued is touched.
    spare_[0] = static_cast<uint8_t>(len);
    // memmove, because bytes may be the spare area itself, as handed out by NextSlot.
    memmove(spare_ + 1, bytes, static_cast<size_t>(len));
    PutLocked(spare_ + 1, len);
    return true;
  }
  uint8_t* s = ring_ + static_cast<size_t>(slot) * slotSize_;
  memmove(s + 1, bytes, static_cast<size_t>(len));
  s[0] = static_cast<uint8_t>(len);
  WriteLocked(slot);
  return true;
}

// The slot is not reserved and can be handed out again once the search comes round, so build and
// send promptly. The length byte sits just before the returned pointer, in the spare area too.
uint8_t* PacedCommandQueue::NextSlot() {
  std::lock_guard<std::mutex> lk(mu_);
  int slot = HandOutLocked();
  if (slot < 0) return spare_ + 1;
  return ring_ + static_cast<size_t>(slot) * slotSize_ + 1;
}

// Takes the address of the length byte, one before what NextSlot returns; the caller must have
// filled it in.
void PacedCommandQueue::WriteNow(const uint8_t* slot) {
  if (!slot) return;
  std::lock_guard<std::mutex> lk(mu_);
  int len = slot[0];
  if (len < 1 || len > Payload()) return;
  PutLocked(slot + 1, len);
}

void PacedCommandQueue::SendNext() {
  std::lock_guard<std::mutex> lk(mu_);
  if (count_ == 0) return;
  WriteLocked(fifo_[head_]);
  StartTimerLocked(fifo_[head_]);
}

// Pops the head without matching the reply to it. Stopping the timer first keeps the old wait from
// cutting short that of the next command.
void PacedCommandQueue::Release() {
  std::lock_guard<std::mutex> lk(mu_);
  PopHeadLocked();
  Timer_Stop(timerId_);
  if (count_ == 0) return;
  WriteLocked(fifo_[head_]);
  StartTimerLocked(fifo_[head_]);
}

// An unanswered command is given up, not repeated, so the queue drains even while the port is
// closed.
void PacedCommandQueue::OnTimeout() {
  std::lock_guard<std::mutex> lk(mu_);
  PopHeadLocked();
  if (count_ == 0) return;
  WriteLocked(fifo_[head_]);
  StartTimerLocked(fifo_[head_]);
}

// hold_ and fifo_ keep old values, which are not read while count_ is 0; written_ goes on
// counting.
void PacedCommandQueue::Reset() {
  std::lock_guard<std::mutex> lk(mu_);
  Timer_Stop(timerId_);
  memset(ring_, 0, static_cast<size_t>(slots_) * slotSize_);
  memset(busy_, 0, static_cast<size_t>(slots_) * sizeof(bool));
  head_ = 0;
  count_ = 0;
  nextOffset_ = 0;
  refused_ = 0;
}

int PacedCommandQueue::Waiting() const {
  std::lock_guard<std::mutex> lk(mu_);
  return count_;
}

bool PacedCommandQueue::InFlightIs(const uint8_t* bytes, int len) const {
  std::lock_guard<std::mutex> lk(mu_);
  if (count_ == 0 || !bytes) return false;
  const uint8_t* s = ring_ + static_cast<size_t>(fifo_[head_]) * slotSize_;
  // The length is compared first, so memcmp stays within the stored payload.
  return s[0] == len && memcmp(s + 1, bytes, static_cast<size_t>(len)) == 0;
}

long PacedCommandQueue::Written() const {
  std::lock_guard<std::mutex> lk(mu_);
  return written_;
}

int PacedCommandQueue::Refused() const {
  std::lock_guard<std::mutex> lk(mu_);
  return refused_;
}

// Gives the offset of the length byte: with 50-byte slots, the payload of slot 2 starts at 101 and
// yields 100. The ring stays put after construction, hence no lock.
int PacedCommandQueue::OffsetOf(const uint8_t* payload) const {
  if (payload < ring_ + 1 || payload > ring_ + static_cast<size_t>(slots_) * slotSize_) return -1;
  return static_cast<int>(payload - 1 - ring_);
}

// ---- The three queues ----

namespace {

void TraceCatTx(const uint8_t* b, int n) { Display_TraceSerialTx(b, n); }
void TraceEmuTx(const uint8_t* b, int n) { Display_TraceEmulationTx(b, n); }

}  // namespace

// Built on the first call, once even if several threads arrive together.
PacedCommandQueue& Radio_CatQueue() {
  static PacedCommandQueue q("Radio", 150, 50, EV_RADIO_TIMEOUT, &CatPort, TraceCatTx);
  return q;
}

PacedCommandQueue& CatEmu_Queue() {
  static PacedCommandQueue q("CAT Emulation", 150, 50, EV_RADIO_EMULATION_TIMEOUT, &EmulationPort,
                             TraceEmuTx, "answers dropped");
  return q;
}

PacedCommandQueue& Atu_Queue() {
  static PacedCommandQueue q("Tuner", 110, 100, EV_ATU_TIMEOUT, &AtuPort, nullptr);
  return q;
}

void Radio_SendCommand(const uint8_t* bytes, int len) { Radio_CatQueue().Send(bytes, len); }
void Radio_SendCommandAhead(const uint8_t* bytes, int len) { Radio_CatQueue().SendAhead(bytes, len); }
void Radio_SendCommandHeld(const uint8_t* bytes, int len, int holdMs) { Radio_CatQueue().SendHeld(bytes, len, holdMs); }
bool Radio_CommandInFlightIs(const uint8_t* bytes, int len) { return Radio_CatQueue().InFlightIs(bytes, len); }
void Radio_SendCommandNow(const uint8_t* bytes, int len) { Radio_CatQueue().SendNow(bytes, len); }
uint8_t* Radio_NextCommandSlot() { return Radio_CatQueue().NextSlot(); }
void Radio_WriteNow(const uint8_t* slot) { Radio_CatQueue().WriteNow(slot); }
void Radio_SendNextCommand() { Radio_CatQueue().SendNext(); }
void Radio_CommandAcknowledged() { Radio_CatQueue().Release(); }
// A rejected command is released like an acknowledged one and not sent again.
void Radio_CommandRejected() { Radio_CatQueue().Release(); }

void CatEmu_InitQueue() { CatEmu_Queue().Reset(); }
void CatEmu_SendReply(const uint8_t* bytes, int len) { CatEmu_Queue().Send(bytes, len); }
void CatEmu_SendReplyNow(const uint8_t* bytes, int len) { CatEmu_Queue().SendNow(bytes, len); }
uint8_t* CatEmu_NextReplySlot() { return CatEmu_Queue().NextSlot(); }
void CatEmu_WriteNow(const uint8_t* slot) { CatEmu_Queue().WriteNow(slot); }
void CatEmu_SendNextReply() { CatEmu_Queue().SendNext(); }
void CatEmu_ReleaseReply() { CatEmu_Queue().Release(); }
void CatEmu_DiscardCommand() { CatEmu_Queue().Release(); }
void CatEmu_OnQueueTimer(int id) {
  if (id == EV_RADIO_EMULATION_TIMEOUT) CatEmu_Queue().OnTimeout();
}

void Atu_InitQueue() { Atu_Queue().Reset(); }
void Atu_SendCommand(const uint8_t* bytes, int len) { Atu_Queue().Send(bytes, len); }
void Atu_SendCommandNow(const uint8_t* bytes, int len) { Atu_Queue().SendNow(bytes, len); }
uint8_t* Atu_NextCommandSlot() { return Atu_Queue().NextSlot(); }
void Atu_WriteNow(const uint8_t* slot) { Atu_Queue().WriteNow(slot); }
void Atu_SendNextCommand() { Atu_Queue().SendNext(); }
void Atu_CommandAcknowledged() { Atu_Queue().Release(); }
void Atu_CommandRejected() { Atu_Queue().Release(); }
void Atu_OnQueueTimer(int id) {
  if (id == EV_ATU_TIMEOUT) Atu_Queue().OnTimeout();
}
