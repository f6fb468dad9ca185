// The MIDI bytes the driver is sent, assembled into channel messages for the synthesizer.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/synth.h"

namespace {

using Msg = std::array<uint8_t, 3>;

std::vector<Msg> read(const std::vector<uint8_t>& bytes) {
  host::MidiReader r;
  std::vector<Msg> out;
  for (uint8_t b : bytes)
    if (r.feed(b)) out.push_back({r.msg[0], r.msg[1], r.msg[2]});
  return out;
}

// Real-time bytes (F8h to FFh) may come between any two bytes, even inside a message, and
// change nothing; other system messages end the running status.
TEST(MidiReader, RealTimeBytesLeaveRunningStatusAndPartMessagesAlone) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<Msg> want;
  };
  const Case cases[] = {
      {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x41}, {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x41}}},
      {"clock inside a message", {0x90, 0x3C, 0xF8, 0x40}, {{0x90, 0x3C, 0x40}}},
      {"real-time bytes between running-status messages",
       {0x91, 0x3C, 0x40, 0xFE, 0xF8, 0xFA, 0xFC, 0xFF, 0x3E, 0x41},
       {{0x91, 0x3C, 0x40}, {0x91, 0x3E, 0x41}}},
      {"one data byte, clock and undefined real-time bytes between",
       {0xC2, 0x05, 0xF8, 0x06, 0xF9, 0xFD, 0x07},
       {{0xC2, 0x05, 0}, {0xC2, 0x06, 0}, {0xC2, 0x07, 0}}},
      {"pitch bend split by a clock",
       {0xE0, 0x00, 0xF8, 0x40, 0x7F, 0xFE, 0x7F},
       {{0xE0, 0x00, 0x40}, {0xE0, 0x7F, 0x7F}}},
      {"system common ends running status",
       {0x90, 0x3C, 0x40, 0xF2, 0x3E, 0x41},
       {{0x90, 0x3C, 0x40}}},
      {"system common inside a message drops it",
       {0x90, 0x3C, 0xF6, 0x40, 0x90, 0x3E, 0x41},
       {{0x90, 0x3E, 0x41}}},
      {"a system exclusive's data is not notes", {0x90, 0xF0, 0x7E, 0x7F, 0xF7, 0x3C, 0x40}, {}},
      {"data before any status", {0x3C, 0x40, 0xF8, 0xB0, 0x07, 0x64}, {{0xB0, 0x07, 0x64}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.want) << c.name;
}

}  // namespace
