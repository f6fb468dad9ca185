// The host's synthesizer behind the resident driver: sample placement, repeatability and
// the messages for bad files.
#include "host/audio.h"

#include <gtest/gtest.h>

#include "pc/mididriver.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

const char* kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

void call(host::Audio& a, uint64_t t, uint16_t fn, uint16_t cx = 0) {
  pc::Regs r;
  r.ax = fn;
  r.cx = cx;
  a.midi_call(t, r);
}

void note(host::Audio& a, uint64_t t, int status, int key, int vel) {
  call(a, t, pc::kMidiByte, uint16_t(status));
  call(a, t, pc::kMidiByte, uint16_t(key));
  call(a, t, pc::kMidiByte, uint16_t(vel));
}

// A short phrase rendered offline; returns the WAV bytes.
std::string render(const TempDir& d, const std::string& name, uint64_t onset_ns) {
  std::string err;
  auto a = host::Audio::open({kSmallFont, d.file(name), false, false}, err);
  EXPECT_TRUE(a) << err;
  call(*a, 0, pc::kMidiLoadPatches);
  call(*a, 1000, pc::kMidiByte, 0xC0);  // program 0, a struck piano
  call(*a, 1000, pc::kMidiByte, 0x00);
  note(*a, onset_ns, 0x90, 72, 120);
  note(*a, onset_ns + 200000000, 0x3C, 100, 0);  // running status: a second key
  note(*a, onset_ns + 400000000, 0x80, 72, 0);
  EXPECT_TRUE(a->finish(onset_ns + 600000000));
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
    EXPECT_EQ(wav.size(), 44 + 4 * size_t((onset + 600000000) * 44100 / 1000000000));
  }
}

TEST(Audio, SameBytesEveryRender) {
  const TempDir d;
  EXPECT_EQ(render(d, "a.wav", 250000000), render(d, "b.wav", 250000000));
}

TEST(Audio, SilentUntilUnmutedAndOnlyNewNotesSoundAfter) {
  const TempDir d;
  std::string err;
  auto a = host::Audio::open({kSmallFont, d.file("m.wav"), false, true}, err);
  ASSERT_TRUE(a) << err;
  call(*a, 0, pc::kMidiLoadPatches);
  note(*a, 100000000, 0x90, 60, 120);  // held across the start, but begun before it
  a->unmute(500000000);
  note(*a, 800000000, 0x90, 64, 120);
  ASSERT_TRUE(a->finish(1000000000));
  const size_t heard = first_sound(read_file(d.file("m.wav")));
  const size_t frame = size_t(800000000ull * 44100 / 1000000000);
  EXPECT_GE(heard, frame);
  EXPECT_LE(heard, frame + 64);
}

TEST(AudioCli, UnwritableWavEndsWithStatus2) {
  const CliResult r = run_cli({"--headless", "--wav", "/nonexistent-dir/song.wav", "-GUS"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write the audio file /nonexistent-dir/song.wav"), std::string::npos);
}

TEST(AudioCli, BrokenSoundFontGivesAMessageAndASilentRun) {
  const TempDir d;
  const std::string font = d.file("broken.sf2"), wav = d.file("song.wav");
  std::FILE* f = std::fopen(font.c_str(), "wb");
  std::fputs("RIFF not really", f);
  std::fclose(f);
  const CliResult r =
      run_cli({"--headless", "--soundfont", font, "--wav", wav, "--quit-after", "3", "-GUS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("cannot load the SoundFont " + font + "; the music stays silent"),
            std::string::npos)
      << r.err;
  const std::string bytes = read_file(wav);
  EXPECT_GT(bytes.size(), 44u + 4 * 44100u);
  EXPECT_EQ(first_sound(bytes), std::string::npos);
}

}  // namespace
}  // namespace vqtest
