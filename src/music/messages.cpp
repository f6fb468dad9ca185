/*
 * Formats a message into a 512-byte buffer and prints it with a newline; longer text is cut to 511
 * characters, and a formatter result of -1 prints nothing.
 */
#include "music/messages.h"

#include <cstdarg>
#include <cstdio>

#include "pc/pc.h"

namespace vq {

namespace {
void vmessage(const char* fmt, va_list ap) {
  char buf[512];
  if (std::vsnprintf(buf, sizeof buf, fmt, ap) == -1) return;
  pc::printf("%s\n", buf);
}
}  // namespace

void midi_message(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vmessage(fmt, ap);
  va_end(ap);
}

void midi_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vmessage(fmt, ap);
  va_end(ap);
}

}  // namespace vq
