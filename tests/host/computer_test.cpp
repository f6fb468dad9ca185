// The host's way into the machine: what a run hands its sinks, a second power-on in the same
// process (a scene jump starts the machine again) seeing the same run as the first, and the
// program's standard error kept from the process's.
#include "pc/computer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/program.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

constexpr int64_t kEndUnits = 2500;  // into the morph, with the song playing

struct Seen : pc::HostSinks {
  pc::Computer* computer = nullptr;
  bool pictures = true;
  std::vector<uint64_t> frames;  // a picture's hash and song units, in turn
  uint64_t retraces = 0;
  std::vector<uint64_t> midi_times;
  std::vector<pc::MidiCall> midi_calls;
  std::string said, complained;

  bool wants_picture() override { return pictures; }
  void picture(const pc::Picture& p) override {
    frames.push_back(p.hash());
    frames.push_back(uint64_t(computer->song_units().value_or(-1)));
  }
  void retrace() override {
    ++retraces;
    if (computer->song_units().value_or(0) >= kEndUnits) computer->request_end();
  }
  void midi(uint64_t t_ns, const pc::MidiCall& c) override {
    midi_times.push_back(t_ns);
    midi_calls.push_back(c);
  }
  void text(std::string_view s) override { said += s; }
  void error_text(std::string_view s) override { complained += s; }
};

struct Segment {
  Seen seen;
  pc::Computer::Result result;
  uint64_t end_ns = 0;
};

void run(Segment& r, bool pictures) {
  r.seen.pictures = pictures;
  pc::Computer c(virtual_config(), r.seen);
  r.seen.computer = &c;
  r.result = c.run(vq::run_program, {"-GUS"});
  r.end_ns = c.now_ns();
}

TEST(Computer, HandsARunToItsSinksAndASecondPowerOnSeesTheSameRun) {
  Segment first, again, blind;
  run(first, true);
  run(again, true);
  run(blind, false);

  EXPECT_EQ(first.result.status, 0);
  EXPECT_TRUE(first.result.fault.empty());
  ASSERT_GT(first.seen.frames.size(), 200u);
  EXPECT_EQ(first.seen.frames.size() / 2, first.seen.retraces);
  ASSERT_GT(first.seen.midi_calls.size(), 100u);
  bool notes = false;
  for (const pc::MidiCall& c : first.seen.midi_calls)
    notes |= c.function == pc::kMidiByte && (c.cx & 0xF0) == 0x90;
  EXPECT_TRUE(notes);
  for (size_t i = 1; i < first.seen.midi_times.size(); ++i)
    ASSERT_LE(first.seen.midi_times[i - 1], first.seen.midi_times[i]) << i;
  EXPECT_LE(first.seen.midi_times.back(), first.end_ns);

  EXPECT_EQ(again.seen.frames, first.seen.frames);
  EXPECT_EQ(again.seen.midi_times, first.seen.midi_times);
  EXPECT_EQ(again.seen.said, first.seen.said);
  EXPECT_EQ(again.end_ns, first.end_ns);

  // Not taking the pictures changes nothing the machine does.
  EXPECT_TRUE(blind.seen.frames.empty());
  EXPECT_EQ(blind.seen.retraces, first.seen.retraces);
  EXPECT_EQ(blind.seen.midi_times, first.seen.midi_times);
  EXPECT_EQ(blind.end_ns, first.end_ns);
}

// The start-up check's complaint goes to the sink for standard error, not the process's.
TEST(Computer, TheProgramsStandardErrorReachesItsSink) {
  Seen seen;
  pc::MachineConfig cfg = virtual_config();
  cfg.data_dir = "/nonexistent/velvetquarry";
  pc::Computer c(cfg, seen);
  seen.computer = &c;
  EXPECT_EQ(c.run(vq::run_program, {}).status, 1);
  EXPECT_NE(seen.complained.find("/nonexistent/velvetquarry"), std::string::npos)
      << seen.complained;
  EXPECT_TRUE(seen.said.empty()) << seen.said;
}

}  // namespace
}  // namespace vqtest
