// The music subsystem's message lines: printf-style, one line on standard output each;
// neither ends the program.
#pragma once

namespace vq {

void midi_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void midi_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vq
