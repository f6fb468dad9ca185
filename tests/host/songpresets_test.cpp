// What a song's tracks say it will select: read as the song player reads them, and for the
// show's song the same presets and default channels as the messages it then sends.
#include "host/songpresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/synth.h"
#include "main/program.h"
#include "pc/computer.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

using Preset = host::SongPresets::Preset;
using Bytes = std::vector<uint8_t>;

// Feeds tracks to host::SongPresets and compares the presets and default channels it reports,
// first on small hand-made tracks, then on the show's own song. In the second test the machine
// runs the show with Song as its sinks. Song draws two views from the same driver calls: track
// loads go to the preset reader, while single bytes pass through a MidiReader that shows what is
// really sent. The two views are compared after the run has ended.
TEST(SongPresets, ReadsTracksAsThePlayerDoes) {
  struct Case {
    const char* what;
    std::vector<Bytes> tracks;
    std::vector<Preset> presets;
    std::vector<int> defaults;
  };
  // Delta time 0 and the end-of-track meta event. The cut-short tracks in the table are raw bytes
  // without this ending.
  const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
  auto track = [&](Bytes b) {
    b.insert(b.end(), end.begin(), end.end());
    return b;
  };
  // Programs are listed once each, ahead of the defaults: channel 2 plays before its program 30,
  // yet {0, 30} stands before {0, 0}. In the bank select case the second program 25, 0x83 0x60 = 3
  // * 128 + 96 = 480 ticks later, adds nothing.
  const Case cases[] = {
      {"programs, then notes",
       {track({0x00, 0xC0, 5, 0x00, 0xC9, 0, 0x10, 0x90, 60, 100, 0x10, 0x99, 36, 100})},
       {{0, 5}, {128, 0}},
       {}},
      {"running status after a program change",
       {track({0x00, 0xC1, 7, 0x00, 9, 0x10, 0x91, 60, 90})},
       {{0, 7}, {0, 9}},
       {}},
      {"a note before the channel's first program: its default",
       {track({0x00, 0x92, 60, 90, 0x60, 0xC2, 30, 0x00, 0x99, 36, 1})},
       {{0, 30}, {0, 0}, {128, 0}},
       {2, 9}},
      {"a note-on of velocity 0 is a release",
       {track({0x00, 0x93, 60, 0, 0x10, 0xC3, 11})},
       {{0, 11}},
       {}},
      {"a program and a note on one tick in another track: the default too",
       {track({0x10, 0xC4, 12}), track({0x10, 0x94, 60, 90})},
       {{0, 12}, {0, 0}},
       {4}},
      {"bank select, meta and system exclusive events skipped",
       {track({0x00, 0xB5, 0, 8,    0x00, 0xFF, 0x03, 0x02, 'h',  'i',  0x00, 0xF0,
               0x03, 1,    2, 0xF7, 0x00, 0xC5, 25,   0x83, 0x60, 0xC5, 25})},
       {{8, 25}},
       {}},
      {"a track cut short in an event keeps what came before",
       {{0x00, 0xC6, 40, 0x00, 0x96, 60}, {0x00, 0xFF, 0x01, 0x7F, 'x'}},
       {{0, 40}},
       {}},
      {"a data byte with no status ends the track", {{0x00, 0x40, 0x00, 0xC7, 3}}, {}, {}},
  };
  for (const Case& c : cases) {
    host::SongPresets s;
    for (const Bytes& t : c.tracks) s.add_track(t.data(), t.size());
    EXPECT_EQ(s.presets(), c.presets) << c.what;
    EXPECT_EQ(s.default_channels(), c.defaults) << c.what;
  }
}

// The show's song: what its tracks say against every program change and first note it sends.
struct Song : pc::HostSinks {
  host::SongPresets read;
  std::vector<Preset> sent;
  std::vector<int> defaults;
  bool programmed[16] = {}, sounded[16] = {};
  host::MidiReader reader;

  void midi(uint64_t, const pc::MidiCall& c) override {
    // The length is split over two registers: bx = 1 and dx = 0x20 make 65568 bytes.
    if (c.function == pc::kMidiLoadTrack) read.add_track(c.data, size_t(c.bx) << 16 | c.dx);
    if (c.function != pc::kMidiByte || !reader.feed(uint8_t(c.cx))) return;
    const int chan = reader.msg[0] & 0x0F;
    if ((reader.msg[0] & 0xF0) == 0xC0) {
      // Bank selects are not followed here, so the comparison holds only while the song stays in
      // bank 0, or 128 for the drums on channel 9.
      const Preset p{chan == 9 ? 128 : 0, reader.msg[1]};
      if (std::find(sent.begin(), sent.end(), p) == sent.end()) sent.push_back(p);
      programmed[chan] = true;
    } else if ((reader.msg[0] & 0xF0) == 0x90 && reader.msg[2] && !sounded[chan]) {
      // Only the first real note decides: a program change that comes later does not take the
      // channel out of the defaults.
      sounded[chan] = true;
      if (!programmed[chan]) defaults.push_back(chan);
    }
  }
  void text(std::string_view) override {}
};

TEST(SongPresets, TheShowsTracksNameEveryPresetItsSongSelects) {
  Song song;
  pc::Computer c(virtual_config(), song);
  ASSERT_EQ(c.run(vq::run_program, {"-GUS"}).status, 0);
  ASSERT_GE(song.sent.size(), 10u);  // the later ones come minutes into the show
  std::vector<Preset> want = song.sent;
  for (int chan : song.defaults) want.push_back({chan == 9 ? 128 : 0, 0});
  std::vector<Preset> got = song.read.presets();
  auto order = [](const Preset& a, const Preset& b) {
    return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
  };
  std::sort(want.begin(), want.end(), order);
  // Tracks are read one after another but play together, so the two lists may differ in order.
  std::sort(got.begin(), got.end(), order);
  EXPECT_EQ(got, want);
  EXPECT_EQ(song.read.default_channels(), song.defaults);
}

}  // namespace
}  // namespace vqtest
