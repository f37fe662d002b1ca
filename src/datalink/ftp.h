// File transfer: one file to one station as one payload (identifier 0): its
// plain name and a NUL, its bytes, and a CRC-16 over all of it, enciphered
// after the identifier when the transfer cipher is on. It travels by ALE DBM
// or by the FS-1052 data link. The receiver checks the CRC, stores the file
// in the station folder's download/ and answers "OK download\NAME" or
// "FAIL ..." (identifier 1), which the sender prints.
// Ftp_SendFile and Ftp_OnReceive are declared in datalink/payload.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datalink/payload.h"

enum FtpMode {
  FTP_MODE_ALE_DBM = 0,  // file by DBM, reply by DTM
  FTP_MODE_FS1052 = 1,   // both over the data link
};

// Most bytes of a file payload, identifier and CRC included.
constexpr size_t FTP_MAX_PAYLOAD = 500000;
// Longest received file name kept.
constexpr size_t FTP_MAX_NAME = 255;

// The ALE engine as file transfer sees it; the station installs it at
// start-up (station/wiring.cpp). A missing member does nothing (no caller
// known: the reply goes to no data address).
struct FtpHooks {
  void (*setTerminatorThisIs)() = nullptr;
  int (*placeCall)(char **addresses, int count, const char *amdText) = nullptr;
  int (*isLinkedAndQuiet)() = nullptr;
  void (*setDataAddress)(const char *address) = nullptr;
  const char *(*lastCaller)() = nullptr;
  void (*setAckRequestFlag)(int on) = nullptr;
  void (*setInlinkFlag)(int on) = nullptr;
  // True when the address is a known other station.
  bool (*isKnownStation)(const char *address) = nullptr;
};
void Ftp_SetHooks(const FtpHooks &hooks);

// The transfer dialog's choices.
void Ftp_SelectAleDbm();
void Ftp_SelectFs1052();
int Ftp_GetTransportMode();  // FtpMode
void Ftp_SetFileName(const char *path);
void Ftp_SetDestination(const char *address);
// Queues the transfer of the chosen file to the destination on the engine
// worker: 1 when queued, 0 when the destination is not a known station
// (nothing is sent) or there is no file chosen.
int Ftp_QueueTransfer();

// The payload of a file: false when the name is empty or the payload would
// pass FTP_MAX_PAYLOAD. Not enciphered.
bool Ftp_BuildPayload(const std::string &name, const uint8_t *bytes, size_t length, std::vector<uint8_t> *out);
// The name a received file is stored under: the last part of what was sent
// (split at "/" and "\", a drive prefix removed); empty when it is "", ".",
// "..", holds a control character or is longer than FTP_MAX_NAME.
std::string Ftp_PlainName(const char *sent, size_t length);

// Mode back to ALE DBM, no file, no destination, counter 0 (tests).
void Ftp_ResetForTest();
// The next received file's creation (createErrno) or write (writeErrno) fails
// with that error, as a full disk or a folder without permission would make
// it (0: as it comes). For tests of the failure lines.
void Ftp_FailNextSaveForTest(int createErrno, int writeErrno);
