// Paced command queues: the radio CAT queue, the CAT emulation reply queue
// and the antenna tuner queue. The head command is in flight until a reply
// releases it or the queue's 50 ms timer expires; then the next is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class SerialPort;

class PacedCommandQueue {
 public:
  using TraceFn = void (*)(const uint8_t* bytes, int count);

  // slots x slotSize bytes; payload per slot is slotSize - 1.
  // dropped: what the line printed when the port's output is full calls the
  // frames the queue sends ("commands dropped", "answers dropped").
  PacedCommandQueue(const char* name, int slots, int slotSize, int timerId, SerialPort* port,
                    TraceFn trace, const char* dropped = "commands dropped");
  ~PacedCommandQueue();
  PacedCommandQueue(const PacedCommandQueue&) = delete;
  PacedCommandQueue& operator=(const PacedCommandQueue&) = delete;

  // Queues a command (1..payload bytes). Written at once when the queue is
  // idle. Returns false when refused: bad length or no free slot (a slot
  // stays busy until its command is released, so nothing waiting is ever
  // overwritten).
  bool Send(const uint8_t* bytes, int len);
  // The same, but the command goes next in line: right behind the one in
  // flight, ahead of those waiting (a radio that wants a follow-up before
  // anything else).
  bool SendAhead(const uint8_t* bytes, int len);
  // The same as Send, but the command stays in flight up to holdMs (not the
  // usual 50 ms) when no reply releases it: the pacing of a radio that takes
  // keystrokes at its own speed or a long record at a low baud rate.
  bool SendHeld(const uint8_t* bytes, int len, int holdMs);
  // Writes at once, outside the queue and its timer.
  bool SendNow(const uint8_t* bytes, int len);
  // A slot's payload to build a command in; never null.
  uint8_t* NextSlot();
  // Writes one slot (length byte then payload) to the port.
  void WriteNow(const uint8_t* slot);
  // Writes the head again and restarts the timer, when there is one.
  void SendNext();
  // A reply releases the command in flight.
  void Release();
  // The pacing timer expired.
  void OnTimeout();
  // Empties the queue and the ring in place and stops the timer.
  void Reset();

  int Waiting() const;        // commands queued, the one in flight included
  // True when the command in flight is exactly these bytes.
  bool InFlightIs(const uint8_t* bytes, int len) const;
  int Slots() const { return slots_; }
  int SlotSize() const { return slotSize_; }
  int Payload() const { return slotSize_ - 1; }
  int TimerId() const { return timerId_; }
  // Offset in the ring of a payload pointer handed out, or -1.
  int OffsetOf(const uint8_t* payload) const;
  int Refused() const;        // commands refused so far
  long Written() const;       // bytes that reached the port since creation

 private:
  bool Enqueue(const uint8_t* bytes, int len, bool ahead, int holdMs);
  void StartTimerLocked(int slot);
  int HandOutLocked();
  void PutLocked(const uint8_t* bytes, int len);
  void WriteLocked(int slot);
  void PopHeadLocked();

  const char* name_;
  const char* dropped_;
  const int slots_;
  const int slotSize_;
  const int timerId_;
  SerialPort* port_;
  TraceFn trace_;
  mutable std::mutex mu_;
  uint8_t* ring_;
  bool* busy_;
  int* hold_;  // ms a slot's command stays in flight without a reply
  int* fifo_;
  int head_ = 0;
  int count_ = 0;
  int nextOffset_ = 0;
  int refused_ = 0;
  long written_ = 0;
  bool dropping_ = false;  // answers are being dropped: traced once per burst
  uint8_t* spare_;  // build area handed out when every slot waits
};

// ---- Radio CAT queue (150 x 50, timer EV_RADIO_TIMEOUT) ----
void Radio_SendCommand(const uint8_t* bytes, int len);
inline void Radio_SendCommand(const char* bytes, int len) {
  Radio_SendCommand(reinterpret_cast<const uint8_t*>(bytes), len);
}
void Radio_SendCommandAhead(const uint8_t* bytes, int len);
void Radio_SendCommandHeld(const uint8_t* bytes, int len, int holdMs);
bool Radio_CommandInFlightIs(const uint8_t* bytes, int len);
void Radio_SendCommandNow(const uint8_t* bytes, int len);
inline void Radio_SendCommandNow(const char* bytes, int len) {
  Radio_SendCommandNow(reinterpret_cast<const uint8_t*>(bytes), len);
}
uint8_t* Radio_NextCommandSlot();
void Radio_WriteNow(const uint8_t* slot);
void Radio_SendNextCommand();
void Radio_CommandAcknowledged();
void Radio_CommandRejected();
PacedCommandQueue& Radio_CatQueue();

// ---- CAT emulation reply queue (150 x 50, timer EV_RADIO_EMULATION_TIMEOUT) ----
void CatEmu_InitQueue();
void CatEmu_SendReply(const uint8_t* bytes, int len);
void CatEmu_SendReplyNow(const uint8_t* bytes, int len);
uint8_t* CatEmu_NextReplySlot();
void CatEmu_WriteNow(const uint8_t* slot);
void CatEmu_SendNextReply();
void CatEmu_ReleaseReply();
void CatEmu_DiscardCommand();
void CatEmu_OnQueueTimer(int id);
PacedCommandQueue& CatEmu_Queue();

// ---- Antenna tuner queue (110 x 100, timer EV_ATU_TIMEOUT) ----
void Atu_InitQueue();
void Atu_SendCommand(const uint8_t* bytes, int len);
void Atu_SendCommandNow(const uint8_t* bytes, int len);
uint8_t* Atu_NextCommandSlot();
void Atu_WriteNow(const uint8_t* slot);
void Atu_SendNextCommand();
void Atu_CommandAcknowledged();
void Atu_CommandRejected();
void Atu_OnQueueTimer(int id);
PacedCommandQueue& Atu_Queue();
