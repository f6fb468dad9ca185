// The song plays on through the scroller, which dispatches it once a frame itself and keeps
// the tick interrupt from doing so while it waits for the retrace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "machine/driverstate.h"
#include "machine/keyscan.h"
#include "machine/tickint.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "main/program.h"
#include "music/midihack.h"
#include "music/midiout.h"
#include "scenes/scroller/flamscrl.h"
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

struct Bytes : pc::MidiSink {
  std::vector<uint8_t> sent;
  std::vector<uint64_t> at;
  int callmidi_after = -1;
  int waits_dispatching = 0;
  void midi_call(uint64_t t, const pc::Regs& r) override {
    if (r.ax != 0x10) return;
    sent.push_back(uint8_t(r.cx));
    at.push_back(t);
  }
};

// The song from the show's start to where the scroller would end, with the scroller (or, for
// reference, the bare tick interrupt) from where the eye leaves off.
Bytes play(bool scroller, uint64_t& from, uint64_t& to) {
  pc::Machine m(vqtest::virtual_config("vlb"));
  pc::attach(&m);
  Bytes b;
  m.midi = &b;
  m.on_text = [](std::string_view) {};
  vq::program_reset();
  vq::timer_construct();
  vq::keyscan_construct();
  vq::guson = 1;
  vq::relspeed = 400;
  vq::smidistart();
  vq::modex(0);
  vq::musicstart = uint32_t(vq::timer.readtimer());
  vq::start_song_clock(vq::musicstart);
  vq::callmidi = 1;
  auto song = [] { return vq::timer.elapsed(vq::musicstart, uint32_t(vq::timer.readtimer())); };
  while (song() < vq::timeline::kFlameEnd - 15636) {
  }
  from = m.now_ns();
  if (scroller) {
    // Frame n's picture first comes up at the retrace that frame n + 1 waits for (the last
    // one at the ending's).
    std::set<uint16_t> seen;
    m.on_frame = [&](const pc::Picture& p) {
      if (p.start != 0 && p.start != 2 * 929 + 32000 && seen.insert(p.start).second)
        b.waits_dispatching += vq::callmidi;
    };
    vq::flamscrl();
    b.callmidi_after = vq::callmidi;
    to = m.now_ns();
  } else {
    while (m.now_ns() < to) pc::tick_read_point(), vq::timer.readtimer();
  }
  vq::smidireset();
  vq::keyscan_destroy();
  vq::timer_destroy();
  pc::attach(nullptr);
  return b;
}

TEST(ScrollerSong, PlaysOnInOrderAndCatchesUpAfterEachRetrace) {
  uint64_t from = 0, to = 0, ref_from = 0;
  const Bytes with = play(true, from, to);
  const Bytes bare = play(false, ref_from, to);
  ASSERT_EQ(from, ref_from);
  // Before the scene the two runs are the same; compare what the bare run sent during the
  // scene's span, but for the last frame's worth, which may still be waiting.
  const auto first =
      size_t(std::lower_bound(bare.at.begin(), bare.at.end(), from) - bare.at.begin());
  const auto last =
      size_t(std::lower_bound(bare.at.begin(), bare.at.end(), to - 20000000) - bare.at.begin());
  ASSERT_GT(last - first, 300u) << "the song is busy during the scroller";
  ASSERT_GE(with.sent.size(), last);
  uint64_t worst = 0;
  for (size_t i = 0; i < last; ++i) {
    ASSERT_EQ(with.sent[i], bare.sent[i]) << "byte " << i;
    ASSERT_GE(with.at[i], bare.at[i]) << "byte " << i;
    worst = std::max(worst, with.at[i] - bare.at[i]);
  }
  // What falls due while the scene waits for a retrace goes out after it, one time stamp a
  // call: in the busiest bars the song runs up to about two frames behind, never more.
  EXPECT_LE(worst, 3 * 16750000u);
  // The tick interrupt dispatches again once the wait is over.
  EXPECT_EQ(with.callmidi_after, 1);
  EXPECT_EQ(with.waits_dispatching, 0) << "retraces with callmidi set inside the scene";
}

}  // namespace
