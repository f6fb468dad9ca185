// The demo's song against the scene clock: each section, marked in the song's first track,
// begins where its scene begins; no note sounds during the first second and a half.
#include <gtest/gtest.h>

#include <map>

#include "machine/driverstate.h"
#include "machine/tickint.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "music/midihack.h"
#include "music/midiout.h"
#include "music/song_harness.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

// Scene clock at which each section must begin.
namespace tl = vq::timeline;
const std::map<std::string, int32_t> kSlots = {{"Dawn", 600},
                                               {"Breath", tl::kMorphEnd},
                                               {"Eye", tl::kEyeBegin},
                                               {"Flame", tl::kFlameBegin},
                                               {"Embers", tl::kFlameEnd},
                                               {"Zoom", tl::kZoomBegin},
                                               {"Hover", tl::kZoomEnd},
                                               {"Flight", tl::kFlightBegin},
                                               {"Climb", 184000},
                                               {"Afterglow", tl::kVoxelEnd},
                                               {"Tree", tl::kIfsBegin},
                                               {"Relief I", tl::kIfsEnd},
                                               {"Relief II", 260300},
                                               {"Relief III", 275100},
                                               {"Surface", tl::kDuneEnd},
                                               {"Last chord", 322000}};

// Markers of the first track: (tick, name).
std::vector<std::pair<uint32_t, std::string>> markers(const std::string& file) {
  std::vector<std::pair<uint32_t, std::string>> out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data()) + 14 + 8;
  const uint8_t* end = p + (uint32_t(p[-4]) << 24 | p[-3] << 16 | p[-2] << 8 | p[-1]);
  auto var = [&] {
    uint32_t v = 0;
    while (p < end) {
      const uint8_t c = *p++;
      v = v * 128 + (c & 0x7F);
      if (!(c & 0x80)) break;
    }
    return v;
  };
  uint32_t tick = 0;
  while (p < end) {
    tick += var();
    if (*p++ != 0xFF) break;  // the conductor holds meta events only
    const uint8_t type = *p++;
    const uint32_t len = var();
    if (type == 0x06) out.push_back({tick, std::string(reinterpret_cast<const char*>(p), len)});
    p += len;
  }
  return out;
}

struct Stamps : pc::MidiSink {
  pc::Machine* m;
  int skip = 0;
  std::vector<int64_t> units;   // scene clock of each channel message, resets left out
  std::vector<uint64_t> times;  // machine time of each
  void midi_call(uint64_t t, const pc::Regs& r) override {
    if (r.ax == 0x12) skip = 96;
    if (r.ax != 0x10 || !(r.cx & 0x80)) return;
    if (skip) {
      --skip;
      return;
    }
    units.push_back(m->song_units().value_or(-1));
    times.push_back(t);
  }
};

TEST_F(MachineTest, SectionsBeginWhereTheirScenesBegin) {
  const std::string file = read_file(data_dir() + "/VELQUARY.200");
  ASSERT_FALSE(file.empty());
  // The order in which the player sends the song's messages.
  const SongRun order = run_song(m, std::vector<uint8_t>(file.begin(), file.end()));
  ASSERT_TRUE(order.read);

  Stamps st;
  st.m = &m;
  m.midi = &st;
  m.on_text = [](std::string_view) {};
  vq::program_reset();
  vq::timer_construct();
  vq::guson = 1;
  const uint64_t song_start = m.now_ns();
  vq::smidistart();
  // The calibration's second, then the scene clock as the driver starts it.
  const uint32_t s = uint32_t(vq::timer.readtimer());
  while (vq::timer.elapsed(s, uint32_t(vq::timer.readtimer())) < 1000) {
  }
  vq::musicstart = uint32_t(vq::timer.readtimer());
  vq::start_song_clock(vq::musicstart);
  vq::callmidi = 1;
  while (vq::timer.elapsed(vq::musicstart, uint32_t(vq::timer.readtimer())) < tl::kShowEnd) {
  }
  vq::smidireset();
  vq::timer_destroy();
  m.midi = nullptr;

  ASSERT_EQ(st.units.size(), order.sent.size());
  size_t first_note = 0;
  while (first_note < order.sent.size() &&
         !((order.sent[first_note].status & 0xF0) == 0x90 && order.sent[first_note].d2))
    ++first_note;
  ASSERT_LT(first_note, order.sent.size());
  EXPECT_GE(st.times[first_note] - song_start, 1500000000u);
  int checked = 0;
  for (const auto& [tick, name] : markers(file)) {
    const auto slot = kSlots.find(name);
    if (slot == kSlots.end()) continue;
    size_t i = 0;
    while (i < order.sent.size() && order.sent[i].tick < tick) ++i;
    ASSERT_LT(i, order.sent.size()) << name;
    // Within one tick interrupt of the slot.
    EXPECT_NEAR(double(st.units[i]), double(slot->second), 9.0) << name;
    ++checked;
  }
  EXPECT_EQ(checked, int(kSlots.size()));
}

}  // namespace
}  // namespace vqtest
