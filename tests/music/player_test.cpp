// The song player's dispatch: what reaches the driver, and when.
#include <gtest/gtest.h>

#include "machine/tickint.h"
#include "music/smf_bytes.h"
#include "music/song_harness.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

// The expected messages stand in sending order and are compared unsorted, so a case also fixes the
// order inside one tick.
struct PlayerCase {
  const char* name;
  Bytes song;
  std::vector<Sent> sent;
};

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Takes the events by value, so the end of track is added to a copy. Passing false leaves it off,
// for the case where the bytes simply run out.
Bytes track(Bytes events, bool end = true) {
  if (end) append(events, kEnd);
  return events;
}

std::vector<PlayerCase> player_cases() {
  // Program change and channel pressure have one data byte, so their last field is 0. The skipped
  // events hold bytes that look like note-ons; were they not passed over by length, the one
  // message at tick 5 would have company. In the last case 0x81 0x00 is a delay of 128 ticks, and
  // the velocity that is cut off counts as 0.
  return {
      {"RunningStatus",
       smf(96, {track({0x00, 0x90, 0x3C, 0x40, 0x10, 0x3E, 0x40, 0x10, 0x80, 0x3C, 0x00})}),
       {{0, 0x90, 0x3C, 0x40}, {16, 0x90, 0x3E, 0x40}, {32, 0x80, 0x3C, 0x00}}},
      {"EveryChannelMessage",
       smf(96, {track({0x00, 0xA3, 1, 2,    0x00, 0xB3, 7,    100,  0x00, 0xC3, 5,
                       0x00, 0xD3, 9, 0x00, 0xE3, 0x00, 0x40, 0x00, 0x83, 60,   64})}),
       {{0, 0xA3, 1, 2},
        {0, 0xB3, 7, 100},
        {0, 0xC3, 5, 0},
        {0, 0xD3, 9, 0},
        {0, 0xE3, 0x00, 0x40},
        {0, 0x83, 60, 64}}},
      {"SysExAndMetaSkipped",
       smf(96, {track({0x00, 0xF0, 0x03, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x02,
                       0x90, 0x90, 0x00, 0xF7, 0x01, 0x90, 0x05, 0x91, 0x3C, 0x40})}),
       {{5, 0x91, 0x3C, 0x40}}},
      {"TwoTracksAtOneTickInListOrder",
       smf(96, {track({0x08, 0x92, 0x40, 0x50}), track({0x08, 0x91, 0x30, 0x50}),
                track({0x04, 0x93, 0x20, 0x50})}),
       {{4, 0x93, 0x20, 0x50}, {8, 0x92, 0x40, 0x50}, {8, 0x91, 0x30, 0x50}}},
      {"TrackWithoutStatusStops",
       smf(96, {track({0x00, 0x3C, 0x40, 0x00, 0x90, 0x3C, 0x40}),
                track({0x02, 0x90, 0x30, 0x40, 0x02, 0x30, 0x00})}),
       {{2, 0x90, 0x30, 0x40}, {4, 0x90, 0x30, 0x00}}},
      {"UnknownStatusStopsOnlyItsTrack",
       smf(96, {track({0x01, 0xF4, 0x01, 0x90, 0x3C, 0x40}), track({0x03, 0x95, 0x30, 0x40})}),
       {{3, 0x95, 0x30, 0x40}}},
      {"EndOfBytesWithoutEndOfTrack",
       smf(96, {track({0x00, 0x90, 0x3C, 0x40, 0x81, 0x00, 0x90, 0x3C}, false)}),
       {{0, 0x90, 0x3C, 0x40}, {128, 0x90, 0x3C, 0x00}}},
  };
}

class Player : public MachineTest, public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(Player, Sends) {
  const SongRun r = run_song(m, GetParam().song);
  ASSERT_TRUE(r.read);
  EXPECT_EQ(r.sent, GetParam().sent);
  // run_song looks at each track after every pass: its position may not exceed its length, and its
  // read pointer must agree with that position.
  EXPECT_TRUE(r.stayed_inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, Player, ::testing::ValuesIn(player_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, TempoEventSetsTheTickLength) {
  // Set Tempo 07A120h = 500000 us, with a longer length whose rest is skipped.
  const Bytes song =
      smf(96, {track({0x00, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x99, 0x00, 0x90, 0x3C, 0x40})});
  const SongRun r = run_song(m, song);
  ASSERT_EQ(r.tempos.size(), 1u);
  EXPECT_EQ(r.tempos[0], (std::pair<uint32_t, uint32_t>{0, 500000}));
  // Tick 0 shows that the fourth tempo byte was skipped. Read as a delay, 0x99 0x00 would put the
  // note at tick 25 * 128 = 3200.
  EXPECT_EQ(r.sent, (std::vector<Sent>{{0, 0x90, 0x3C, 0x40}}));
  // During run_song the tempo slot only recorded the value, so the real routine is called here by
  // hand with the song's division. 500000 / 96 is 5208.33, cut to 5208 microseconds a tick.
  vq::um_set_tempo(r.tempos[0].second, r.division);
  EXPECT_EQ(vq::TEMPO, 5208u);
}

TEST_F(MachineTest, FinishedSongSendsNothingMore) {
  const Bytes song = smf(96, {track({0x00, 0x90, 0x3C, 0x40})});
  const SongRun r = run_song(m, song);
  EXPECT_EQ(r.sent.size(), 1u);
  EXPECT_EQ(vq::not_done_playing, 0);
}

// The player on the tick interrupt: the catching up one time stamp per call, and a song
// without tracks.
class TickPlayer : public ProgramTest {
 protected:
  // Reads the song and fills the slots, with the real wait and tempo routines and a recording
  // note-on. The tracks can be started only after mfread has stored them. Nothing plays until the
  // test sets callmidi. Each test must call this once, as the destructor closes what it opened.
  void load(const Bytes& song) {
    bytes_ = song;
    pos_ = 0;
    vq::ml = vq::mfinit([](const char*) {});
    vq::ml->Mf_getc = [] { return pos_ < bytes_.size() ? int(bytes_[pos_++]) : -1; };
    vq::ml->Mf_header = [](int16_t, int16_t, int16_t d) { vq::header.division = d; };
    vq::mfread(vq::ml);
    vq::ml->Mp_wait_for = vq::um_wait_for;
    vq::ml->Mp_set_tempo = vq::um_set_tempo;
    vq::ml->Mp_note_on = [](int, int n, int) {
      notes_.push_back({vq::TIMER, uint8_t(n)});
      return 0;
    };
    vq::midi_start_tracks(vq::ml);
    vq::not_done_playing = 1;
  }
  ~TickPlayer() override { vq::mfclose(&vq::ml); }
  // Polls the timer until n more ticks have passed, which gives the tick interrupt its chances to
  // run the player.
  void wait_ticks(int n) {
    const int32_t until = vq::ticks + n;
    while (vq::timer.readtimer() < until) {
    }
  }
  // These are static because the slots take plain functions: a lambda without captures can reach
  // them, but not the fixture object. They outlive a test, so each test clears notes_ before it
  // loads.
  static inline Bytes bytes_;
  static inline size_t pos_;
  // The value of TIMER when the note was sent, and its key.
  static inline std::vector<std::pair<uint32_t, uint8_t>> notes_;
};

TEST_F(TickPlayer, CatchesUpOneTimeStampPerInterrupt) {
  notes_.clear();
  // Three notes at ticks 1, 2 and 3, all overdue when the player is switched on.
  load(smf(96, {track({0x01, 0x90, 1, 64, 0x01, 0x90, 2, 64, 0x01, 0x90, 3, 64})}));
  // Beyond all three notes, so only the limit of one time stamp per interrupt can hold the later
  // ones back.
  vq::TIMER = 50;
  vq::callmidi = 1;
  wait_ticks(1);
  EXPECT_EQ(notes_.size(), 1u);
  wait_ticks(2);
  ASSERT_EQ(notes_.size(), 3u);
  EXPECT_EQ(notes_[2].second, 3);
  // Switches the player off before the destructor closes the song it reads from.
  vq::callmidi = 0;
}

TEST_F(TickPlayer, SongWithoutTracksNeverDispatches) {
  notes_.clear();
  load(mthd(1, 0, 96));
  vq::callmidi = 1;
  wait_ticks(10);
  vq::callmidi = 0;
  EXPECT_TRUE(notes_.empty());
  // Still the 1 that load set: with no track there is no end of track to clear it.
  EXPECT_EQ(vq::not_done_playing, 1);
  // The largest 32-bit value stands for no event pending. It is also what ends the loop in
  // run_song.
  EXPECT_EQ(vq::ml->Mp_next_event_time, 4294967295u);
}

}  // namespace
}  // namespace vqtest
