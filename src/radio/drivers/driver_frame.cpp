/*
 * Prints a console note for a command that a driver declined to build, cut at 159 characters, and
 * only while tracing is on.
 */
#include "radio/drivers/driver_frame.h"

#include <cstdarg>
#include <cstdio>

#include "core/db/db.h"
#include "core/display/display.h"

void Driver_TraceNotSent(const char* format, ...) {
  if (!Db_IsTraceCommands()) return;
  char what[160];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(what, sizeof what, format, ap);
  va_end(ap);
  Display_Print("[%s][%s][%s: not sent]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), what);
}
