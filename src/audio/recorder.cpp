/*
 * Records 16-bit samples into WAV files and starts, limits and stops those recordings. The monitor
 * functions take folder, limit and enable flag from the configuration and drive the one global
 * recorder, while sample blocks reach it through Recorder_Write. The recorder owns at most one
 * open file object, and deleting that object is what completes the file. Sizes are unknown at the
 * start, so the header goes out with zeros that are filled in on closing. One mutex guards the
 * recorder's state, and file writing and closing happen while it is held.
 */
#include "audio/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/clock.h"

Recorder g_recorder;

namespace {

const char kSoftware[] = "Kestrel";

// Writes the low byte first, as RIFF requires, whatever the machine's own byte order: 8000
// (0x1F40) goes out as 40 1F.
void Put16(FILE *f, uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  fwrite(b, 1, 2, f);
}

void Put32(FILE *f, uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  fwrite(b, 1, 4, f);
}

void PutTag(FILE *f, const char *tag) { fwrite(tag, 1, 4, f); }

// A sub-chunk of text: tag, size (text length + 1), the text, its NUL and a pad
// byte when that size is odd.
void PutTextChunk(FILE *f, const char *tag, const std::string &text) {
  uint32_t size = static_cast<uint32_t>(text.size() + 1);
  PutTag(f, tag);
  Put32(f, size);
  fwrite(text.c_str(), 1, size, f);
  if (size & 1) fputc(0, f);
}

time_t (*g_clock)() = nullptr;

time_t NowSeconds() { return g_clock ? g_clock() : static_cast<time_t>(Clock_UtcSeconds()); }

}  // namespace

WavFile::~WavFile() { Close(); }

FILE *WavFile::OpenWrite(const char *path, const char *nameText, const WavFormat &format) {
  // O_EXCL: a recording never overwrites an earlier one.
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  file_ = fdopen(fd, "wb+");
  if (!file_) {
    // No FILE has taken over the descriptor here, so it must be closed directly.
    close(fd);
    return nullptr;
  }
  format_ = format;
  nameText_ = nameText ? nameText : "";
  PutTag(file_, "RIFF");
  Put32(file_, 0);
  PutTag(file_, "WAVE");
  PutTag(file_, "fmt ");
  // The size of the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16. Writing another field
  // means changing this number too.
  Put32(file_, 16);
  Put16(file_, format_.formatTag);
  Put16(file_, static_cast<uint16_t>(format_.channels & 0xFF));
  Put32(file_, format_.sampleRate);
  Put32(file_, format_.byteRate);
  Put16(file_, format_.blockAlign);
  Put16(file_, format_.bitsPerSample);
  // Comes to 36 with this header: 12 bytes of RIFF start, 8 of chunk head and 16 of format.
  // Samples then begin at byte 44.
  dataChunkPos_ = static_cast<uint32_t>(ftell(file_));
  PutTag(file_, "data");
  Put32(file_, 0);
  openForWriting_ = true;
  return file_;
}

void WavFile::WriteSamples(const int16_t *samples, int count) {
  if (!file_ || count <= 0) return;
  for (int i = 0; i < count; ++i) Put16(file_, static_cast<uint16_t>(samples[i]));
}

// Fills in the sizes left at zero and appends the text list behind the samples. The data size must
// be taken before the list is added, or the list would count as sound. One second of samples is
// 16000 bytes: the end is at 16044, and 16044 - 36 - 8 = 16000.
void WavFile::Finish() {
  if (!file_) return;
  fseek(file_, 0, SEEK_END);
  listPos_ = static_cast<uint32_t>(ftell(file_));
  fseek(file_, dataChunkPos_ + 4, SEEK_SET);
  Put32(file_, listPos_ - dataChunkPos_ - 8);
  if (!nameText_.empty()) {
    fseek(file_, listPos_, SEEK_SET);
    PutTag(file_, "LIST");
    Put32(file_, 0);
    PutTag(file_, "INFO");
    PutTextChunk(file_, "INAM", nameText_);
    PutTextChunk(file_, "ISFT", kSoftware);
    uint32_t end = static_cast<uint32_t>(ftell(file_));
    fseek(file_, listPos_ + 4, SEEK_SET);
    // A chunk's size leaves out its own tag and size field, hence the 8. The RIFF size below
    // follows the same rule.
    Put32(file_, end - listPos_ - 8);
  }
  fseek(file_, 0, SEEK_END);
  uint32_t end = static_cast<uint32_t>(ftell(file_));
  fseek(file_, 4, SEEK_SET);
  Put32(file_, end - 8);
  fflush(file_);
}

void WavFile::Close() {
  if (openForWriting_) {
    Finish();
    // Cleared so that a second Close, such as the destructor's, does not finish the file again.
    openForWriting_ = false;
  }
  if (file_) {
    fclose(file_);
    file_ = nullptr;
  }
}

Recorder::Recorder() = default;

Recorder::~Recorder() { Stop(); }

void Recorder::Enable() {
  std::lock_guard<std::mutex> g(lock_);
  enabled_ = true;
}

// Leaves an open file open: Write drops blocks while disabled, and enabling again carries on in
// the same file.
void Recorder::Disable() {
  std::lock_guard<std::mutex> g(lock_);
  enabled_ = false;
}

bool Recorder::IsEnabled() const {
  std::lock_guard<std::mutex> g(lock_);
  return enabled_;
}

void Recorder::SetPath(const char *folder) {
  std::lock_guard<std::mutex> g(lock_);
  folder_ = folder ? folder : "";
}

void Recorder::SetLimitSeconds(int seconds) {
  std::lock_guard<std::mutex> g(lock_);
  // The limit is kept in samples, so 30 seconds becomes 240000. Write compares against the current
  // value, so a change also affects a running recording.
  limit_ = seconds * 8000;
}

bool Recorder::Start(const char *fileName, const char *nameText) {
  std::lock_guard<std::mutex> g(lock_);
  if (!enabled_) return false;
  if (current_) {  // a new start closes the recording still running
    delete current_;
    current_ = nullptr;
    recording_ = false;
    currentPath_.clear();
  }
  std::string base = folder_ + (fileName ? fileName : "");
  std::string path = base;
  auto *wav = new WavFile;
  // Two starts within one second get the same name; the later one takes a suffix.
  for (int n = 2; !wav->OpenWrite(path.c_str(), nameText, WavFormat{}); ++n) {
    // Only a name already taken is worth another try; other errors end the start at once. The
    // names tried run from the plain one through "-2", "-3" and so on to "-99".
    if (errno != EEXIST || n > 99) {
      delete wav;
      return false;
    }
    // The suffix goes before the extension: "F100.wav" becomes "F100-2.wav".
    size_t dot = base.rfind('.');
    path = dot == std::string::npos ? base + "-" + std::to_string(n)
                                    : base.substr(0, dot) + "-" + std::to_string(n) + base.substr(dot);
  }
  // From here current_ and recording_ are set together, and Write and Stop clear them together.
  current_ = wav;
  currentPath_ = path;
  recording_ = true;
  written_ = 0;
  return true;
}

void Recorder::Write(const int16_t *samples, int count) {
  std::lock_guard<std::mutex> g(lock_);
  if (!recording_ || !enabled_ || !current_) return;
  current_->WriteSamples(samples, count);
  written_ += count;
  // The check follows the write, so the block that crosses the limit is kept whole. Reaching the
  // limit exactly does not stop the recording. The count stays readable until the next Start
  // resets it.
  if (written_ > limit_) {
    recording_ = false;
    delete current_;
    current_ = nullptr;
    currentPath_.clear();
  }
}

void Recorder::Stop() {
  std::lock_guard<std::mutex> g(lock_);
  recording_ = false;
  // Deleting runs the WavFile destructor, which writes the sizes and closes the file. With no file
  // open this does nothing.
  delete current_;
  current_ = nullptr;
  currentPath_.clear();
}

bool Recorder::IsRecording() const {
  std::lock_guard<std::mutex> g(lock_);
  return recording_;
}

int Recorder::Written() const {
  std::lock_guard<std::mutex> g(lock_);
  return written_;
}

int Recorder::Limit() const {
  std::lock_guard<std::mutex> g(lock_);
  return limit_;
}

std::string Recorder::Folder() const {
  std::lock_guard<std::mutex> g(lock_);
  return folder_;
}

std::string Recorder::CurrentPath() const {
  std::lock_guard<std::mutex> g(lock_);
  return currentPath_;
}

void Recorder_Write(const int16_t *samples, int count) { g_recorder.Write(samples, count); }

void MonitorRecording_SetClockForTest(time_t (*now)()) { g_clock = now; }

void MonitorRecording_Configure() {
  const ConfigRecord *cfg = Db_GetConfig();
  if (cfg->recorderEnabled) g_recorder.Enable();
  else g_recorder.Disable();
  // One byte longer than the field, so that a path filling it completely still ends in a NUL.
  char path[sizeof cfg->recorderPath + 1];
  std::memcpy(path, cfg->recorderPath, sizeof cfg->recorderPath);
  path[sizeof cfg->recorderPath] = '\0';
  g_recorder.SetPath(path);
  g_recorder.SetLimitSeconds(cfg->recordLimitSeconds);
  Status_PostRecorderText("");
}

void MonitorRecording_Start() {
  if (!g_recorder.IsEnabled()) return;
  char fileName[32];
  std::snprintf(fileName, sizeof fileName, "F%d.wav", static_cast<int>(NowSeconds()));
  std::string stamp = Display_DateTimeStamp();
  char nameText[1028];
  // The text stored inside the file: the date and time stamp, a dot, the current channel's label
  // and a final dot.
  std::snprintf(nameText, sizeof nameText, "%s.%s.", stamp.c_str(), Display_ChannelLabel(Db_GetCurrentChannel()));
  Status_PostRecorderText("RECORDING");
  g_recorder.Start(fileName, nameText);
}

void MonitorRecording_Stop() {
  Status_PostRecorderText("");
  g_recorder.Stop();
}
