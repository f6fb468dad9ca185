// The host's synthesizer behind the resident driver: sample placement, repeatability and
// the messages for bad files.
#include "host/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/dcblock.h"
#include "host/sound.h"
#include "host/wav.h"
#include "pc/mididriver.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

const char* kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

void call(host::Audio& a, uint64_t t, uint16_t fn, uint16_t cx = 0) {
  pc::MidiCall c;
  c.function = fn;
  c.cx = cx;
  a.midi_call(t, c);
}

void note(host::Audio& a, uint64_t t, int status, int key, int vel) {
  call(a, t, pc::kMidiByte, uint16_t(status));
  call(a, t, pc::kMidiByte, uint16_t(key));
  call(a, t, pc::kMidiByte, uint16_t(vel));
}

// A short phrase rendered offline; returns the WAV bytes.
std::string render(const TempDir& d, const std::string& name, uint64_t onset_ns) {
  std::string err;
  auto a = host::open_audio({kSmallFont, d.file(name), false, false}, err);
  EXPECT_TRUE(a) << err;
  call(*a, 0, pc::kMidiLoadPatches);
  call(*a, 1000, pc::kMidiByte, 0xC0);  // program 0, a struck piano
  call(*a, 1000, pc::kMidiByte, 0x00);
  note(*a, onset_ns, 0x90, 72, 120);
  note(*a, onset_ns + 200000000, 0x3C, 100, 0);  // running status: a second key
  note(*a, onset_ns + 400000000, 0x80, 72, 0);
  EXPECT_TRUE(a->finish(onset_ns + 600000000, false));
  return read_file(d.file(name));
}

size_t first_sound(const std::string& wav) {
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    if (wav[i] != 0 || wav[i + 1] != 0) return (i - 44) / 4;
  return std::string::npos;
}

TEST(Audio, NoteSoundsWithinOneBlockOfItsMachineTime) {
  const TempDir d;
  // An onset that falls inside a 64-sample block, and one on a block's first sample.
  for (const uint64_t onset : {uint64_t(300000000), uint64_t(64) * 1000000000 / 44100 * 300}) {
    const std::string wav = render(d, "a.wav", onset);
    const size_t frame = size_t(onset * 44100 / 1000000000);
    const size_t heard = first_sound(wav);
    EXPECT_GE(heard, frame) << onset;
    EXPECT_LE(heard, frame + 64) << onset;
    EXPECT_EQ(wav.size(), 44 + 4 * (size_t((onset + 600000000) * 44100 / 1000000000) +
                                    host::Audio::kFadeFrames));
  }
}

TEST(Audio, SameBytesEveryRender) {
  const TempDir d;
  EXPECT_EQ(render(d, "a.wav", 250000000), render(d, "b.wav", 250000000));
}

// A run that starts late: the WAV begins where the sound is heard, and only notes begun
// from there sound.
TEST(Audio, BeginsWhereUnmutedAndOnlyNewNotesSound) {
  const TempDir d;
  std::string err;
  auto a = host::open_audio({kSmallFont, d.file("m.wav"), false, true}, err);
  ASSERT_TRUE(a) << err;
  call(*a, 0, pc::kMidiLoadPatches);
  note(*a, 100000000, 0x90, 60, 120);  // held across the start, but begun before it
  a->unmute(500000000);
  note(*a, 800000000, 0x90, 64, 120);
  ASSERT_TRUE(a->finish(1000000000, false));
  const std::string wav = read_file(d.file("m.wav"));
  const size_t heard = first_sound(wav);
  const size_t frame = size_t((800000000ull - 500000000) * 44100 / 1000000000);
  EXPECT_GE(heard, frame);
  EXPECT_LE(heard, frame + 64);
  EXPECT_EQ(wav.size(),
            44 + 4 * (size_t(500000000ull * 44100 / 1000000000) + host::Audio::kFadeFrames));
}

TEST(AudioCli, UnwritableWavEndsWithStatus2) {
  const CliResult r = run_cli({"--headless", "--wav", "/nonexistent-dir/song.wav", "-GUS"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write the audio file /nonexistent-dir/song.wav"), std::string::npos);
}

TEST(AudioCli, SoundFontAskedForThatCannotLoadIsAHostError) {
  const TempDir d;
  const std::string broken = d.file("broken.sf2"), wav = d.file("song.wav");
  std::FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("RIFF not really", f);
  std::fclose(f);
  for (const std::string& font : {broken, d.file("missing.sf2")})
    for (const bool with_wav : {true, false}) {
      std::vector<std::string> args{"--headless", "--soundfont", font, "--quit-after", "1", "-GUS"};
      if (with_wav) args.insert(args.end(), {"--wav", wav});
      const CliResult r = run_cli(args);
      EXPECT_EQ(r.status, 2) << font << " " << with_wav;
      EXPECT_NE(r.err.find("SoundFont " + font), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.out, "");
    }
}

// The WAV's header covers what is on disk at every moment, so no way of dying loses audio.
TEST(Audio, WavHeaderTellsTheDataWrittenSoFar) {
  const TempDir d;
  host::WavWriter w;
  ASSERT_TRUE(w.open(d.file("w.wav"), 44100));
  std::vector<int16_t> frames(2 * 1000, 7);
  for (const size_t n : {size_t(1000), size_t(1), size_t(700)}) {
    w.write(frames.data(), n);
    w.silence(300);
    const std::string b = read_file(d.file("w.wav"));
    auto le32 = [&](size_t at) {
      return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
             uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
    };
    ASSERT_EQ(b.size(), 44 + 4 * w.frames());
    EXPECT_EQ(le32(4), b.size() - 8);
    EXPECT_EQ(le32(40), b.size() - 44);
  }
  EXPECT_TRUE(w.close());
}

std::vector<int16_t> samples(const std::string& wav) {
  std::vector<int16_t> s((wav.size() - 44) / 2);
  std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
  return s;
}

int peak(const std::vector<int16_t>& s, size_t from_frame, size_t to_frame) {
  int p = 0;
  for (size_t i = 2 * from_frame; i < 2 * to_frame && i < s.size(); ++i)
    p = std::max(p, std::abs(int(s[i])));
  return p;
}

// A run that stops while a note sounds fades out instead of ending on a step; at the show's
// end the driver's reset lets the notes go and their release is rendered to silence.
TEST(Audio, EndingFadesOutOrRingsToSilence) {
  const TempDir d;
  for (const bool natural : {false, true}) {
    std::string err;
    auto a = host::open_audio({kSmallFont, d.file("e.wav"), false, false}, err);
    ASSERT_TRUE(a) << err;
    call(*a, 0, pc::kMidiLoadPatches);
    call(*a, 1000, pc::kMidiByte, 0xC0);
    call(*a, 1000, pc::kMidiByte, 19);  // an organ: it holds its level as long as the key
    note(*a, 100000000, 0x90, 60, 120);
    const uint64_t end_ns = 600000000;
    if (natural) call(*a, end_ns, pc::kMidiReset);
    ASSERT_TRUE(a->finish(end_ns, natural));
    const auto s = samples(read_file(d.file("e.wav")));
    const size_t end = size_t(end_ns * 44100 / 1000000000), frames = s.size() / 2;
    const int held = peak(s, end - 4410, end);
    ASSERT_GT(held, 1000) << natural;
    EXPECT_LE(peak(s, frames - 64, frames), held / 20) << natural;  // no step at the end
    if (natural)
      EXPECT_GT(frames, end + 4410) << "the release is cut short";
    else
      EXPECT_EQ(frames, end + host::Audio::kFadeFrames);
  }
}

// The mix carries no constant offset, and the music passes unchanged.
TEST(Audio, DcBlockRemovesAnOffsetAndKeepsTheTone) {
  host::DcBlock dc(host::kDcCutoffHz, 44100);
  double mean = 0, in_power = 0, out_power = 0;
  const int n = 44100;
  for (int i = 0; i < 3 * n; ++i) {
    const float x = 0.06f + 0.3f * float(std::sin(2 * M_PI * 40.0 * i / 44100));
    const float y = dc(x);
    if (i < 2 * n) continue;  // settled after a moment
    mean += y / n;
    in_power += (x - 0.06) * (x - 0.06);
    out_power += y * y;
  }
  EXPECT_LT(std::abs(mean), 1e-4);
  EXPECT_NEAR(out_power / in_power, 1.0, 0.02);  // a 40 Hz bass keeps its level
}

// The song through the default SoundFont: its quiet opening carried an offset of 0.024 of
// full scale over seconds.
TEST(AudioCli, SongMixHasNoConstantOffset) {
  if (host::find_soundfont("").find("FluidR3") == std::string::npos)
    GTEST_SKIP() << "the default SoundFont is not installed";
  const TempDir d;
  const CliResult r =
      run_cli({"--headless", "--wav", d.file("s.wav"), "--quit-after", "12", "-GUS"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = samples(read_file(d.file("s.wav")));
  const size_t window = 2 * 44100;
  for (size_t from = 0; from + window <= s.size() / 2; from += window)
    for (int ch = 0; ch < 2; ++ch) {
      double mean = 0;
      for (size_t i = from; i < from + window; ++i) mean += s[2 * i + size_t(ch)];
      EXPECT_LT(std::abs(mean / window / 32768), 0.002) << "from frame " << from;
    }
}

}  // namespace
}  // namespace vqtest
