// Serial port over POSIX termios: raw binary I/O, "9600,N,8,1" settings,
// RTS/DTR/BREAK lines and handshaking. Ports are numbered as the station
// configuration numbers them; a number maps to a device path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Handshaking values as the configuration and set-up use them.
enum SerialHandshake : int {
  SERIAL_HS_NONE = 0,
  SERIAL_HS_XONXOFF = 1,
  SERIAL_HS_RTSCTS = 2,
  SERIAL_HS_RTSCTS_XONXOFF = 3,
};

// Status codes of the port operations.
enum SerialStatus : int {
  SERIAL_OK = 0,
  SERIAL_ERR_NOT_OPEN = -1,
  SERIAL_ERR_ALREADY_OPEN = -2,
  SERIAL_ERR_OPEN = -3,       // device missing, busy or not a terminal
  SERIAL_ERR_SETTINGS = -4,   // settings text not understood or refused
  SERIAL_ERR_IO = -5,         // read, write or line control failed
  SERIAL_ERR_BAD_ARG = -6,
  SERIAL_ERR_FULL = -7,      // output full and the port drops rather than waits
};

// Parsed form of a settings text.
struct SerialSettings {
  int baud = 9600;
  char parity = 'N';  // N, E, O, M, S
  int dataBits = 8;   // 5..8
  int stopBits = 1;   // 1 or 2
};

// Parses "baud,P,D,S"; returns false (and leaves *out alone) when malformed.
bool Serial_ParseSettings(const char* text, SerialSettings* out);

// Fills the raw-mode termios of the settings and handshaking over *t (whose
// other fields are kept); false when the settings are not usable.
struct termios;
bool Serial_BuildTermios(const SerialSettings& s, int handshake, struct termios* t);

// Port number -> device path. Default "/dev/ttyS{n-1}"; a path set with
// Serial_SetPortPath overrides it.
std::string Serial_GetPortPath(int port);
void Serial_SetPortPath(int port, const char* path);
void Serial_ClearPortPaths();
// Handles one "--port N=PATH" value ("N=PATH"); returns 0, or -1 when it is
// malformed (N must be 1..255 and PATH not empty). PATH "none" leaves the
// port closed: opening it fails without a device being touched.
int Serial_ParsePortOption(const char* value);
// True when the port was set to "none".
bool Serial_IsPortNone(int port);

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Properties kept across close and open (as the control kept them).
  void SetPortNumber(int port);
  int PortNumber() const;
  // Stores and, when open, applies the settings; fails on a malformed text.
  int SetSettings(const char* text);
  std::string Settings() const;
  int SetHandshaking(int mode);
  int Handshaking() const;

  // Opens the device of the port number. RTS and DTR are driven to their
  // recorded state before any byte moves: some radios key on them.
  // A second open of a device already held (by any port) fails.
  // A port whose peer may stop reading (an emulated radio's controlling
  // program) drops a write that finds its output full instead of waiting.
  void SetDropWhenFull(bool on);
  int Open();
  // Closing a port that is not open is an error (which callers ignore).
  int Close();
  bool IsOpen() const;
  // The open descriptor (-1 when closed), for waiting on input.
  int Fd() const { return fd_; }
  // Why the last Open failed, for the operator: the device path and the
  // reason ("/dev/ttyUSB0: Permission denied"); empty after a good open.
  std::string OpenFailure() const;

  // On a pseudo-terminal the data bits and parity stay 8 and none (the
  // kernel's rule); the other settings apply.

  // Line control. On a closed port the state is recorded for the next open.
  // Pseudo-terminals have no modem lines: the state is recorded and the call
  // succeeds; on other devices a failing ioctl is reported.
  int SetRts(bool on);
  int SetDtr(bool on);
  int SetBreak(bool on);
  bool Rts() const;
  bool Dtr() const;
  bool Break() const;

  // Writes all bytes in one go; fails when not open.
  int Write(const uint8_t* bytes, size_t len);
  // Waiting input bytes, or a negative status.
  int InBufferCount();
  // Reads up to max waiting bytes without blocking; returns the count or a
  // negative status.
  int Read(uint8_t* buf, size_t max);

  bool IsPseudoTerminal() const;

 private:
  int ApplyTermios();
  int ApplyLine(int bit, bool on);

  mutable std::mutex mu_;
  int fd_ = -1;
  bool dropWhenFull_ = false;
  int port_ = 1;
  std::string settings_ = "9600,N,8,1";
  int handshake_ = SERIAL_HS_NONE;
  bool rts_ = false;
  bool dtr_ = false;
  bool break_ = false;
  bool pty_ = false;
  std::string openFailure_;
};
