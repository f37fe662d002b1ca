/*
 * Appends console text to two log files whose handles and paths sit in one mutex-guarded record.
 * Opening sets all four; a flush then takes the pending texts from the display module and hands
 * them to the write functions, which drop them when logging is off or a file is not open. The date
 * in the names is fixed at opening, so a run that passes midnight keeps writing to the same files.
 */
#include "core/display/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/clock.h"

namespace {

struct Logs {
  std::mutex lock;
  std::FILE *event = nullptr;
  std::FILE *data = nullptr;
  std::string eventPath;
  std::string dataPath;
};

Logs &TheLogs() {
  static Logs logs;
  return logs;
}

// gmtime_r fills the caller's own struct, so threads do not share the static buffer of gmtime.
std::tm Utc(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

// Creates the log folder when it is missing, so that the first day's text is
// not dropped.
std::FILE *OpenLog(const std::string &folder, const char *sub, const std::string &path) {
  std::string dir = folder + "/" + sub;
  // EEXIST is the usual result once the folder has been made. Only the last level is created, so
  // the parent folder must exist.
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return nullptr;
  return std::fopen(path.c_str(), "a");
}

void Write(std::FILE *f, const char *text) {
  if (!f || !text || !text[0]) return;
  std::fputs(text, f);
  // Flushed after each text, so that what was logged survives a crash of the process.
  std::fflush(f);
}

}  // namespace

std::string Log_Banner(std::time_t utcNow) {
  // Month names fixed to the C locale, whatever the process locale is.
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm = Utc(utcNow);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%s-%.2d-%.4d %.2d:%.2d", kMonths[tm.tm_mon % 12], tm.tm_mday,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
  char banner[256];
  std::snprintf(banner, sizeof banner, "\nSTARTED %s Greenich Mean Time\n\n", stamp);
  return banner;
}

int Log_OpenAt(const char *folder, std::time_t utcNow) {
  std::tm tm = Utc(utcNow);
  char date[48];
  // tm_year counts from 1900 and tm_mon from 0: 126, 11 and 17 give "20261217".
  std::snprintf(date, sizeof date, "%.4d%.2d%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  std::string base = folder && folder[0] ? folder : ".";
  Logs &l = TheLogs();
  std::lock_guard<std::mutex> g(l.lock);
  // A repeated call closes the earlier handles before they are overwritten.
  if (l.event) std::fclose(l.event);
  if (l.data) std::fclose(l.data);
  l.eventPath = base + "/owlog/" + date + ".ow";
  l.dataPath = base + "/dalog/" + date + ".da";
  l.event = OpenLog(base, "owlog", l.eventPath);
  l.data = OpenLog(base, "dalog", l.dataPath);
  if (Db_IsLogToDisk()) {
    std::string banner = Log_Banner(utcNow);
    // Write is called directly because Log_WriteEvent would take the mutex already held here, and
    // std::mutex is not re-entrant.
    Write(l.event, banner.c_str());
    Write(l.data, banner.c_str());
  }
  return (l.event ? 1 : 0) + (l.data ? 1 : 0);
}

void Log_Open() {
  char cwd[4096];
  const char *folder = getcwd(cwd, sizeof cwd) ? cwd : ".";
  Log_OpenAt(folder, static_cast<std::time_t>(Clock_UtcSeconds()));
}

void Log_WriteEvent(const char *text) {
  if (!Db_IsLogToDisk()) return;
  Logs &l = TheLogs();
  std::lock_guard<std::mutex> g(l.lock);
  Write(l.event, text);
}

void Log_WriteData(const char *text) {
  if (!Db_IsLogToDisk()) return;
  Logs &l = TheLogs();
  std::lock_guard<std::mutex> g(l.lock);
  Write(l.data, text);
}

std::string Log_EventPath() {
  Logs &l = TheLogs();
  std::lock_guard<std::mutex> g(l.lock);
  return l.eventPath;
}

std::string Log_DataPath() {
  Logs &l = TheLogs();
  std::lock_guard<std::mutex> g(l.lock);
  return l.dataPath;
}

void Display_FlushEventLog() {
  std::string text;
  // The text is taken before Log_WriteEvent tests the switch, so a flush with logging off discards
  // it.
  Display_TakeTexts(&text, nullptr);
  Log_WriteEvent(text.c_str());
}

void Display_FlushAllLogs() {
  std::string eventText, dataText;
  Display_TakeTexts(&eventText, &dataText);
  Log_WriteEvent(eventText.c_str());
  Log_WriteData(dataText.c_str());
}

void Display_WriteLogsAtExit() {
  if (Display_GetEventText().empty()) return;
  Display_FlushAllLogs();
}

void Log_ResetForTest() {
  Logs &l = TheLogs();
  std::lock_guard<std::mutex> g(l.lock);
  if (l.event) std::fclose(l.event);
  if (l.data) std::fclose(l.data);
  // Null handles make later writes do nothing and keep the next open from closing them twice.
  l.event = l.data = nullptr;
  l.eventPath.clear();
  l.dataPath.clear();
}
