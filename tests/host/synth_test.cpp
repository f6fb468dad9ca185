// The synthesizer's groups: a note sounds the same whichever group plays it, what sets up a
// channel reaches them all, and their sum comes out the same in any block sizes, with helper
// threads or without.
#include "host/synth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "support/fixture.h"

namespace vqtest {
namespace {

const char* kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::unique_ptr<host::Synth> small_synth(
    host::Synth::Threads threads = host::Synth::Threads::kHelpers,
    const host::SongPresets* song = nullptr) {
  std::string err;
  auto s = host::Synth::create(kSmallFont, err, threads);
  EXPECT_TRUE(s) << err;
  if (s && threads == host::Synth::Threads::kCallerOnly) s->preload(song);
  return s;
}

// A piano note on `chan`, held for a tenth of a second, rendered in blocks of `block`.
std::vector<int16_t> phrase(host::Synth& s, int chan, int block) {
  const uint8_t c = uint8_t(chan);
  s.message(uint8_t(0xC0 | c), 0, 0);
  s.message(uint8_t(0x90 | c), 60, 100);
  std::vector<int16_t> out(2 * 8820);
  for (int done = 0; done < 8820;) {
    const int n = std::min(block, 8820 - done);
    if (done <= 4410 && done + n > 4410) {
      s.render(out.data() + 2 * done, 4410 - done);
      s.message(uint8_t(0x80 | c), 60, 0);
      s.render(out.data() + 2 * 4410, done + n - 4410);
    } else {
      s.render(out.data() + 2 * done, n);
    }
    done += n;
  }
  return out;
}

double power(const std::vector<int16_t>& v) {
  double p = 0;
  for (int16_t x : v) p += double(x) * x;
  return p;
}

// A melodic channel whose key 60 plays in group `g`.
int channel_in_group(int g) {
  for (int chan = 0; chan < 16; ++chan)
    if (chan != 9 && host::Synth::group_of(chan, 60) == g) return chan;
  return -1;
}

TEST(Synth, ANoteSoundsTheSameInEveryGroup) {
  auto ref = small_synth();
  ASSERT_TRUE(ref);
  const int first_chan = channel_in_group(0);
  ASSERT_GE(first_chan, 0);
  const std::vector<int16_t> first = phrase(*ref, first_chan, 4096);
  ASSERT_GT(power(first), 1e6);
  for (int g = 1; g < host::Synth::kGroups; ++g) {
    const int chan = channel_in_group(g);
    ASSERT_GE(chan, 0) << "group " << g;
    auto s = small_synth();
    EXPECT_EQ(phrase(*s, chan, 4096), first) << "channel " << chan;
  }
}

TEST(Synth, ChannelSettingsReachEveryGroup) {
  auto s = small_synth();
  ASSERT_TRUE(s);
  for (int g = 0; g < host::Synth::kGroups; ++g) {
    const int chan = channel_in_group(g);
    s->message(uint8_t(0xB0 | chan), 7, 0);  // volume 0
    EXPECT_EQ(power(phrase(*s, chan, 4096)), 0) << "channel " << chan;
  }
}

// The same samples in any block sizes, with helpers or the caller alone; the caller alone's one
// synthesizer sounds as the groups do, to the rounding of their sum.
TEST(Synth, SameSamplesInAnyBlockSizesWithOrWithoutHelpers) {
  using T = host::Synth::Threads;
  auto a = small_synth(), b = small_synth();
  auto c = small_synth(T::kCallerOnly), d = small_synth(T::kCallerOnly);
  ASSERT_TRUE(a && b && c && d);
  // Two channels in different groups at once.
  for (host::Synth* s : {a.get(), b.get(), c.get(), d.get()}) {
    s->message(0xC1, 0, 0);
    s->message(0x91, 64, 90);
  }
  const std::vector<int16_t> ref = phrase(*a, 2, 4096);
  EXPECT_EQ(phrase(*b, 2, 64), ref);
  const std::vector<int16_t> alone = phrase(*c, 2, 300);
  EXPECT_EQ(phrase(*d, 2, 4096), alone);
  std::vector<int16_t> diff(ref.size());
  for (size_t i = 0; i < ref.size(); ++i) diff[i] = int16_t(alone[i] - ref[i]);
  EXPECT_LT(power(diff), power(ref) * 1e-5);  // 50 dB below
}

// The caller alone with only the song's presets loaded sounds as with every sample, and
// reads no more of the file once they are: the song's program changes, and the piano of a
// channel that plays before any.
TEST(Synth, TheSongsPresetsAloneSoundAsEverySampleDoes) {
  using T = host::Synth::Threads;
  const std::vector<uint8_t> track = {0x00, 0x93, 60, 90,   0x10, 0xC2, 24,
                                      0x00, 0xC9, 0,  0x00, 0xFF, 0x2F, 0x00};
  host::SongPresets song;
  song.add_track(track.data(), track.size());
  const TempDir d;
  const std::string copy = d.file("font.sf2");
  std::ofstream(copy, std::ios::binary) << read_file(kSmallFont);
  std::string err;
  auto some = host::Synth::create(copy, err, T::kCallerOnly);
  ASSERT_TRUE(some) << err;
  some->preload(&song);
  ASSERT_EQ(std::remove(copy.c_str()), 0);
  auto all = small_synth(T::kCallerOnly);
  ASSERT_TRUE(all);
  for (host::Synth* s : {all.get(), some.get()}) {
    s->message(0x93, 64, 90);  // the default piano
    s->message(0xC2, 24, 0);
    s->message(0x92, 67, 90);
    s->message(0xC9, 0, 0);
    s->message(0x99, 38, 110);  // a snare
  }
  const std::vector<int16_t> ref = phrase(*all, 2, 512);
  ASSERT_GT(power(ref), 1e6);
  EXPECT_EQ(phrase(*some, 2, 512), ref);
}

// The header decides how a SoundFont loads: compressed samples (version 3) all at once.
TEST(Synth, TheHeaderSaysWhetherTheSamplesAreCompressed) {
  const std::string riff = std::string("RIFF\0\0\0\0sfbkLIST\0\0\0\0INFOifil\4\0\0\0", 32);
  struct Case {
    const char* what;
    std::string head;
    bool soundfont, compressed;
  };
  const Case cases[] = {
      {"version 2", riff + std::string("\2\0\1\0", 4), true, false},
      {"version 3", riff + std::string("\3\0\1\0", 4), true, true},
      {"no version where it belongs", riff.substr(0, 20) + "INFOINAM" + std::string(8, '\0'), true,
       false},
      {"the RIFF header alone", riff.substr(0, 12), true, false},
      {"not a SoundFont", "RIFF\0\0\0\0WAVEfmt ", false, false},
  };
  TempDir d;
  for (const Case& c : cases) {
    const std::string path = d.file("f.sf2");
    std::ofstream(path, std::ios::binary) << c.head;
    std::string err;
    bool compressed = !c.compressed;
    EXPECT_EQ(host::looks_like_soundfont(path, err, &compressed), c.soundfont) << c.what << err;
    if (c.soundfont) {
      EXPECT_EQ(compressed, c.compressed) << c.what;
    }
  }
  bool compressed = true;
  std::string err;
  ASSERT_TRUE(host::looks_like_soundfont(kSmallFont, err, &compressed)) << err;
  EXPECT_FALSE(compressed);
}

}  // namespace
}  // namespace vqtest
