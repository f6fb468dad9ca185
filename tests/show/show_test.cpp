// The whole show from outside: the scenes in order to the farewell, the last scene's end and
// pages, the song ending with the show, the repeat, and a scripted key in the last scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/png.h"
#include "machine/timeline.h"
#include "show/show_runs.h"
#include "support/textscreen.h"
#include "wavstat/stereo.h"

namespace {

namespace tl = vq::timeline;
using vqtest::Event;
using vqtest::last_vector;
using vqtest::show::kKeyAt;
using vqtest::show::kShotTimes;
using vqtest::show::shot_name;

const char kFarewell[] =
    "Thanks for watching VELVETQUARRY by Glass Orchard. \n\nWe hope you enjoyed watching it as "
    "much as we enjoyed finding\nthat last (\?\?\?) bug...\n\n";
constexpr double kFrameUnits = 1000.0 / 59.94 * 1.00285;

const Event* scene_edge(const std::vector<Event>& evs, const char* name, const char* edge) {
  for (const Event& e : evs)
    if (e.ev == "\"scene\"" && e.field("name") == std::string("\"") + name + "\"" &&
        e.field("edge") == std::string("\"") + edge + "\"")
      return &e;
  return nullptr;
}

TEST(WholeShow, EndsWithTheFarewellInTextModeAndStatus0) {
  const auto& run = vqtest::show::whole();
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(
      run.result.out,
      std::string("Reading MIDI file\nUltraMID is now loading instrument patches\n") + kFarewell);
  EXPECT_EQ(run.result.err, "");
  const auto& evs = run.trace;
  ASSERT_FALSE(evs.empty());
  EXPECT_EQ(evs.front().ev, "\"vector\"");

  // Mode 13h for the calibration, before the song clock starts; text mode at the end.
  std::vector<std::string> bios;
  for (const Event& e : evs)
    if (e.ev == "\"mode\"" && e.field("kind") == "\"bios\"") bios.push_back(e.field("mode"));
  ASSERT_GE(bios.size(), 2u);
  EXPECT_EQ(bios.front(), "19");
  EXPECT_EQ(bios.back(), "3");

  // The calibration's frames come at the mode-13h rate.
  std::vector<uint64_t> cal;
  for (const Event& e : evs)
    if (e.ev == "\"frame\"" && !e.song) cal.push_back(e.t);
  ASSERT_GE(cal.size(), 60u);
  const double hz = double(cal.size() - 1) * 1e9 / double(cal.back() - cal.front());
  EXPECT_NEAR(hz, 70.09, 0.05);

  // The farewell once, after the last scene; then the vectors back and the status last.
  const Event* last = scene_edge(evs, "surface", "end");
  ASSERT_NE(last, nullptr);
  int texts = 0;
  for (const Event& e : evs)
    if (e.ev == "\"text\"" && e.line.find("Thanks for watching") != std::string::npos) {
      ++texts;
      EXPECT_GE(e.t, last->t);
    }
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(last_vector(evs, 8), "\"F000:FEA5\"");
  EXPECT_EQ(last_vector(evs, 9), "\"F000:E987\"");
  EXPECT_EQ(evs.back().ev, "\"exit\"");
  EXPECT_EQ(evs.back().field("status"), "0");
}

// After the show its text screen stays: a picture past the end is the farewell drawn from
// the font, cell by cell.
TEST(WholeShow, TheFarewellStaysOnTheTextScreen) {
  const auto& run = vqtest::show::whole();
  host::Indexed got;
  ASSERT_TRUE(host::read_indexed_png(run.file("farewell.png"), got));
  EXPECT_TRUE(vqtest::shows_text(got, kFarewell));
}

TEST(WholeShow, EndedFromOutsideAtTheFarewellStillRestoresVectorsAndRate) {
  const auto& e = vqtest::show::ended_at_farewell();
  EXPECT_EQ(e.status, 0);
  EXPECT_NE(e.text.find("Thanks for watching"), std::string::npos);
  EXPECT_EQ(e.int8, (pc::FarAddr{0xF000, 0xFEA5}));
  EXPECT_EQ(e.int9, (pc::FarAddr{0xF000, 0xE987}));
  EXPECT_EQ(e.pit_divisor, 65536u);
}

TEST(WholeShow, ScenesRunInOrderAndTheLastEndsOnTheSongClock) {
  const auto& evs = vqtest::show::whole().trace;
  std::vector<std::string> order;
  for (const Event& e : evs)
    if (e.ev == "\"scene\"") order.push_back(e.field("name") + " " + e.field("edge"));
  std::vector<std::string> want;
  for (const char* s : {"morph", "eye", "flamscrl", "zoom", "voxel", "ifs", "dune", "surface"})
    for (const char* edge : {"begin", "end"})
      want.push_back(std::string("\"") + s + "\" \"" + edge + "\"");
  EXPECT_EQ(order, want);
  const Event* begin = scene_edge(evs, "surface", "begin");
  const Event* end = scene_edge(evs, "surface", "end");
  ASSERT_TRUE(begin && end);
  EXPECT_GE(begin->num("song"), tl::kDuneEnd);
  EXPECT_GE(end->num("song"), tl::kShowEnd);
  EXPECT_LE(end->num("song"), tl::kShowEnd + 5 * kFrameUnits);
  // Its pages come up in turn from three offsets (once the palette has faded in).
  std::vector<int64_t> starts;
  for (const Event& e : evs)
    if (e.ev == "\"frame\"" && e.num("song") > begin->num("song") + 1000 && e.t < end->t &&
        (starts.empty() || starts.back() != e.num("start")))
      starts.push_back(e.num("start"));
  ASSERT_GT(starts.size(), 1000u);
  for (size_t i = 1; i < starts.size(); ++i)
    ASSERT_EQ(starts[i], (starts[i - 1] + 19200) % 57600) << i;
}

// Channel messages the driver was sent, rebuilt from its byte calls.
struct Midi {
  uint64_t t;
  int64_t song;
  uint8_t status, d1, d2;
};

TEST(WholeShow, TheSongEndsWithTheShow) {
  const auto& run = vqtest::show::whole();
  // The reset at the end of the pass, after the last scene.
  const Event* end = scene_edge(run.trace, "surface", "end");
  ASSERT_NE(end, nullptr);
  uint64_t reset = 0;
  std::vector<Midi> msgs;
  std::vector<uint8_t> bytes;
  for (const Event& e : run.trace) {
    if (e.ev != "\"midi\"" || !e.song) continue;
    if (e.num("fn") == 0x12 && e.t >= end->t && !reset) reset = e.t;
    if (e.num("fn") != 0x10 || reset) continue;
    const uint8_t b = uint8_t(e.num("cx"));
    if (b & 0x80) bytes.clear();
    bytes.push_back(b);
    const uint8_t kind = bytes[0] & 0xF0;
    const size_t len = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    if (bytes.size() == len) {
      msgs.push_back({e.t, e.num("song"), bytes[0], bytes[1], len == 3 ? bytes[2] : uint8_t(0)});
      bytes.resize(1);  // running status
    }
  }
  ASSERT_NE(reset, 0u);
  // Every note has been let go before the reset, the last one a while before.
  std::map<int, int> sounding;
  int64_t last_off = 0;
  for (const Midi& m : msgs) {
    const int key = (m.status & 0x0F) * 128 + m.d1;
    if ((m.status & 0xF0) == 0x90 && m.d2) ++sounding[key];
    if ((m.status & 0xF0) == 0x80 || ((m.status & 0xF0) == 0x90 && !m.d2)) {
      if (sounding[key] > 0) --sounding[key];
      last_off = m.song;
    }
  }
  for (const auto& [key, n] : sounding)
    EXPECT_EQ(n, 0) << "channel " << key / 128 << " note " << key % 128;
  EXPECT_LT(last_off, tl::kShowEnd - 500);

  // The WAV reaches the reset, and the last chord has died away there.
  const std::string wav = vqtest::read_file(run.file("show.wav"));
  ASSERT_GT(wav.size(), 44u);
  const size_t frames = (wav.size() - 44) / 4;
  const size_t at_reset = size_t(double(reset) * 44100 / 1e9);
  EXPECT_GE(frames, at_reset);
  auto peak = [&](double from_s, double to_s) {
    int p = 0;
    for (size_t i = size_t(from_s * 44100); i < std::min(frames, size_t(to_s * 44100)); ++i)
      for (int c = 0; c < 2; ++c) {
        const int16_t v =
            int16_t(uint8_t(wav[44 + 4 * i + 2 * c]) | uint8_t(wav[44 + 4 * i + 2 * c + 1]) << 8);
        p = std::max(p, std::abs(int(v)));
      }
    return p;
  };
  const double reset_s = double(reset) / 1e9;
  const int chord = peak(reset_s - 4.0, reset_s - 2.0);  // the last chord, struck 4.2 s before
  const int tail = peak(reset_s - 0.2, reset_s);
  EXPECT_GT(chord, 4000);
  EXPECT_LT(tail, chord / 50) << "the chord still rings at the reset";
}

// The song as a listener meets it: about as loud as it was mixed, unclipped, and whole in mono
// (a phone, a laptop's speaker), over the song and in the second that loses most.
TEST(WholeShow, TheMixHoldsInMono) {
  std::vector<int16_t> s;
  int rate = 0;
  std::string err;
  ASSERT_TRUE(wavstat::read_wav(vqtest::show::whole().file("show.wav"), s, rate, err)) << err;
  const wavstat::Report r = wavstat::measure(s.data(), s.size() / 2, rate);
  ASSERT_GE(r.worst, 0);
  const wavstat::Sums& worst = r.seconds[size_t(r.worst)];
  EXPECT_NEAR(r.whole.level_db(), -21.6, 1.5);
  EXPECT_LT(r.whole.peak_db(), -0.5);
  for (const auto& [what, x] :
       {std::pair{"the song", &r.whole}, std::pair{"its worst second", &worst}}) {
    EXPECT_GE(x->correlation(), 0.2) << what << " (at " << r.worst << " s)";
    EXPECT_GE(x->mono_db(), -3.0) << what << " (at " << r.worst << " s)";
  }
}

// A shot as emulated pixels: the PNG is the picture at 4:3 in whole blocks.
std::vector<uint32_t> pixels(const std::string& path, int& w, int& h) {
  host::Image img;
  if (!host::read_png(path, img)) return {};
  const int sx = img.width / 320, sy = img.height / 240;
  w = 320;
  h = 240;
  std::vector<uint32_t> p(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = &img.rgb[(size_t(y * sy) * img.width + size_t(x * sx)) * 3];
      p[size_t(y) * w + x] = uint32_t(c[0]) << 16 | c[1] << 8 | c[2];
    }
  return p;
}

TEST(WholeShow, TheLastSceneDrawsEveryPixelColumnOnVlb) {
  const auto& run = vqtest::show::whole();
  for (double t : kShotTimes) {
    int w = 0, h = 0;
    const std::vector<uint32_t> p = pixels(run.file(shot_name(t)), w, h);
    ASSERT_EQ(p.size(), 320u * 240u) << t;
    std::set<uint32_t> colours(p.begin(), p.end());
    EXPECT_GT(colours.size(), 24u) << t;
    int pairs = 0;
    for (size_t i = 0; i < p.size(); i += 2) pairs += p[i] == p[i + 1];
    EXPECT_LT(pairs, int(p.size() / 2) * 95 / 100) << t;
  }
}

TEST(WholeShow, LoopSwitchStartsTheSequenceAgain) {
  const auto& run = vqtest::show::repeating();
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.out.find("Thanks"), std::string::npos);  // no farewell between passes
  int morphs = 0, installs = 0;
  for (const Event& e : run.trace) {
    if (e.ev == "\"scene\"" && e.field("name") == "\"morph\"" && e.field("edge") == "\"begin\"")
      ++morphs;
    if (e.ev == "\"vector\"" && e.field("n") == "8" && e.field("old") == "\"F000:FEA5\"")
      ++installs;
  }
  EXPECT_EQ(morphs, 2);
  EXPECT_EQ(installs, 2);  // the tick interrupt once a pass
  EXPECT_EQ(last_vector(run.trace, 8), "\"F000:FEA5\"");
  EXPECT_EQ(last_vector(run.trace, 9), "\"F000:E987\"");
}

TEST(WholeShow, ScriptedRightArrowTurnsTheGlideFromItsPressOn) {
  // The glide is the same in both runs until the repeating one holds Right; from then on its
  // heading drifts, and it keeps drifting after the release.
  const auto& a = vqtest::show::whole();
  const auto& b = vqtest::show::repeating();
  std::vector<std::pair<int64_t, std::string>> fa, fb;
  for (const Event& e : a.trace)
    if (e.ev == "\"frame\"" && e.num("song") > tl::kDuneEnd)
      fa.push_back({e.num("song"), e.field("hash")});
  for (const Event& e : b.trace)
    if (e.ev == "\"frame\"" && e.num("song") > tl::kDuneEnd)
      fb.push_back({e.num("song"), e.field("hash")});
  size_t i = 0;
  while (i < fa.size() && i < fb.size() && fa[i] == fb[i]) ++i;
  ASSERT_LT(i, std::min(fa.size(), fb.size()));
  EXPECT_GE(fa[i].first, kKeyAt * 1000);
  EXPECT_LE(fa[i].first, kKeyAt * 1000 + 4 * kFrameUnits);
  for (double t : kShotTimes) {
    const std::string sa = vqtest::read_file(a.file(shot_name(t)));
    const std::string sb = vqtest::read_file(b.file(shot_name(t)));
    ASSERT_FALSE(sa.empty());
    if (t < kKeyAt)
      EXPECT_EQ(sa, sb) << t;
    else
      EXPECT_NE(sa, sb) << t;
  }
}

}  // namespace
