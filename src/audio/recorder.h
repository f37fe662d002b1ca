#pragma once
// The receive recorder: 8000 Hz 16-bit mono WAV files of monitored traffic,
// named "F<seconds since 1970>.wav", each closed with a LIST/INFO chunk that
// names the recording by date, time and channel.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

struct WavFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t sampleRate = 8000;
  uint32_t byteRate = 16000;
  uint16_t blockAlign = 2;
  uint16_t bitsPerSample = 16;
  uint16_t extraSize = 0;  // kept, not written
};

class WavFile {
 public:
  WavFile() = default;
  ~WavFile();
  WavFile(const WavFile &) = delete;
  WavFile &operator=(const WavFile &) = delete;

  // Creates the file (never replacing an existing one) and writes the header with
  // zero sizes. Returns the file handle, or null when it cannot be created.
  FILE *OpenWrite(const char *path, const char *nameText, const WavFormat &format);
  void WriteSamples(const int16_t *samples, int count);
  void Close();   // Finish when open for writing, then close the file
  void Finish();  // sizes and the LIST chunk

 private:
  FILE *file_ = nullptr;
  WavFormat format_;
  uint32_t dataChunkPos_ = 36;
  uint32_t listPos_ = 0;
  bool openForWriting_ = false;
  std::string nameText_;
};

class Recorder {
 public:
  Recorder();
  ~Recorder();
  void Enable();
  void Disable();
  bool IsEnabled() const;
  void SetPath(const char *folder);  // the file name is appended directly
  void SetLimitSeconds(int seconds);
  // Starts a new file (stopping one still open). Returns true when recording.
  bool Start(const char *fileName, const char *nameText);
  void Write(const int16_t *samples, int count);
  void Stop();
  bool IsRecording() const;
  int Written() const;
  int Limit() const;
  std::string Folder() const;
  std::string CurrentPath() const;  // path of the open file, empty when none

 private:
  mutable std::mutex lock_;  // Write runs on the audio thread, Start/Stop elsewhere
  WavFile *current_ = nullptr;
  bool recording_ = false;
  bool enabled_ = false;
  std::string folder_ = "C:\\";
  int limit_ = 240000;
  int written_ = 0;
  std::string currentPath_;
};

extern Recorder g_recorder;

// Every 8000 Hz receive block on its way to the demodulator.
void Recorder_Write(const int16_t *samples, int count);

void MonitorRecording_Configure();
void MonitorRecording_Start();
void MonitorRecording_Stop();

// Tests fix the clock that names the files (nullptr restores time()).
void MonitorRecording_SetClockForTest(time_t (*now)());
