// Recordings: a clip from --start to --quit-after with its sound in step, every picture at its
// own time (or a constant rate when asked), what cannot be recorded refused before the show,
// and a link of the output's name written through to its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"

namespace {

vqtest::CliResult probe(const std::vector<std::string>& args) {
  return vqtest::run_cli(args, "/usr/bin/ffprobe");
}

// The lines of `text`, each split at commas.
std::vector<std::vector<std::string>> rows(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = std::min(text.find('\n', at), text.size());
    std::vector<std::string> row;
    size_t c = at;
    while (c <= nl) {
      const size_t comma = std::min(text.find(',', c), nl);
      row.push_back(text.substr(c, comma - c));
      c = comma + 1;
    }
    if (nl > at) out.push_back(row);
    at = nl + 1;
  }
  return out;
}

struct Stream {
  double start = -1, duration = -1;
  std::string rate;  // r_frame_rate
};

// The video's and the sound's streams, as ffprobe reads them.
std::pair<Stream, Stream> streams(const std::string& path) {
  const auto p =
      probe({"-v", "error", "-show_entries", "stream=codec_type,start_time,duration,r_frame_rate",
             "-of", "csv=p=0", path});
  Stream video, audio;
  for (const auto& r : rows(p.out)) {
    if (r.size() < 4) continue;
    Stream& s = r[0] == "video" ? video : audio;
    s.rate = r[1];
    s.start = std::stod(r[2]);
    s.duration = std::stod(r[3]);
  }
  return {video, audio};
}

// The times of the video's pictures, in seconds.
std::vector<double> picture_times(const std::string& path) {
  const auto p = probe({"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time",
                        "-of", "csv=p=0", path});
  std::vector<double> t;
  for (const auto& r : rows(p.out)) t.push_back(std::stod(r[0]));
  std::sort(t.begin(), t.end());
  return t;
}

// The left channel of 16-bit stereo samples.
std::vector<float> left(const std::string& bytes, size_t skip) {
  std::vector<float> out;
  for (size_t i = skip; i + 4 <= bytes.size(); i += 4) {
    int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    out.push_back(float(v));
  }
  return out;
}

// How many samples `b` lags `a` by, within `most`: the best match of a second of sound.
int lag(const std::vector<float>& a, const std::vector<float>& b, size_t from, int most) {
  int best = 0;
  double best_c = -2;
  for (int l = -most; l <= most; ++l) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = from; i < from + 44100; ++i) {
      const double x = a[i], y = b[size_t(int64_t(i) + l)];
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    const double c = ab / std::sqrt(aa * bb + 1e-9);
    if (c > best_c) best_c = c, best = l;
  }
  return best;
}

TEST(Record, AClipRunsFromStartToQuitAfterWithItsSound) {
  struct Case {
    std::vector<std::string> args;
    double seconds;  // of video: song seconds times 0.9972
    int fps;         // 0: each picture at its own time
  };
  const Case cases[] = {
      {{"--start", "3", "--quit-after", "5"}, 2 * 0.9972, 0},
      {{"--start", "flamscrl", "--quit-after", "49.769"}, 2 * 0.9972, 0},  // it begins at 47.769
      {{"--start", "3", "--quit-after", "5", "--record-fps", "60"}, 2 * 0.9972, 60},
      // The eye's screen stays black after its first second: its last picture is shown to
      // the end, though no picture after it adds a frame.
      {{"--start", "eye", "--quit-after", "23.026"}, 2 * 0.9972, 0},
  };
  for (const Case& c : cases) {
    vqtest::TempDir tmp;
    std::vector<std::string> args{"--record", tmp.file("clip.mp4"), "-GUS"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = vqtest::run_cli(args);
    ASSERT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    const auto [video, audio] = streams(tmp.file("clip.mp4"));
    // The run ends at a machine step, and the sound's fade of 25 ms follows; the video's last
    // picture stays to the sound's end, at the constant rate to the end of a whole frame.
    const double frame = 1.0 / (c.fps ? c.fps : 70);
    EXPECT_NEAR(video.duration, c.seconds + 0.025, 2 * frame) << c.args[1];
    EXPECT_NEAR(audio.duration, video.duration, frame) << c.args[1];
    // The bar's last drawing is full and ends its line; nothing follows it there.
    const std::string last = r.err.substr(r.err.rfind('\r') + 1);
    EXPECT_EQ(last.rfind("recording [" + std::string(40, '#') + "]", 0), 0u) << r.err;
    EXPECT_EQ(last.back(), '\n');
    EXPECT_EQ(r.out.find("Thanks for watching"), std::string::npos) << r.out;
  }
}

// The tree draws 70 pictures a second: all of them are in the video at their own times, or
// 60 frames a second at a constant rate when asked.
TEST(Record, EveryPictureAtItsOwnTimeOrAConstantRate) {
  struct Case {
    std::vector<std::string> more;
    std::string rate;
    double per_second;
  };
  const Case cases[] = {{{}, "", 70.086}, {{"--record-fps", "60"}, "60/1", 60}};
  for (const Case& c : cases) {
    vqtest::TempDir tmp;
    std::vector<std::string> args{"--record", tmp.file("t.mp4"), "-GUS", "--start",
                                  "230",      "--quit-after",    "233"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const auto r = vqtest::run_cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> t = picture_times(tmp.file("t.mp4"));
    ASSERT_GT(t.size(), 100u);
    const double span = t.back() - t.front();
    EXPECT_NEAR(double(t.size() - 1) / span, c.per_second, 0.5) << c.rate;
    // No picture is lost: never a gap of two pictures' time (the first stands from the
    // video's beginning, the moment before it was composed).
    for (size_t i = 2; i < t.size(); ++i) ASSERT_LT(t[i] - t[i - 1], 1.5 / c.per_second) << i;
    if (!c.rate.empty()) {
      EXPECT_EQ(streams(tmp.file("t.mp4")).first.rate, c.rate);
    }
  }
}

// The recording's sound is the WAV's, in step with the pictures: the WAV of the same run
// begins at --start as the video does, and the recording's sound at each moment of the video
// is the WAV's at that moment, within a millisecond.
TEST(Record, TheSoundIsInStepWithThePictures) {
  vqtest::TempDir tmp;
  const std::string clip = tmp.file("c.mp4"), wav = tmp.file("c.wav"), raw = tmp.file("c.raw");
  const auto r = vqtest::run_cli(
      {"--record", clip, "--wav", wav, "-GUS", "--start", "31", "--quit-after", "35"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto [video, audio] = streams(clip);
  const auto d = vqtest::run_cli(
      {"-v", "error", "-i", clip, "-map", "0:a", "-f", "s16le", "-ac", "2", "-ar", "44100", raw},
      "/usr/bin/ffmpeg");
  ASSERT_EQ(d.status, 0) << d.err;
  const std::vector<float> from_wav = left(vqtest::read_file(wav), 44);
  const std::vector<float> recorded = left(vqtest::read_file(raw), 0);
  // The WAV is the clip's four seconds and its fade, not the way from the start of the song.
  EXPECT_NEAR(double(from_wav.size()) / 44100, 4 * 0.9972, 0.2);
  ASSERT_GT(recorded.size(), size_t(3 * 44100));
  const double offset_s =
      lag(from_wav, recorded, 44100, 2205) / 44100.0 - (audio.start - video.start);
  EXPECT_NEAR(offset_s, 0, 0.001) << "the sound is " << offset_s * 1000 << " ms behind";
}

// What cannot be recorded is refused at once, before the show, with status 2, and nothing is
// written.
TEST(Record, WhatCannotBeRecordedIsRefusedBeforeTheShow) {
  struct Case {
    std::vector<std::string> args;  // "@NAME": NAME in a fresh folder
    const char* says;
  };
  const Case cases[] = {
      {{"--record", "@v.mp4", "--start", "300", "--quit-after", "200"}, "nothing to record"},
      {{"--record", "@v.mp4", "--start", "30", "--quit-after", "30"}, "nothing to record"},
      {{"--record", "@v.mp4", "--start", "400"}, "is not before the show's end (326.2 s)"},
      {{"--record", "@folder"}, "it is a folder"},
      {{"--record", "@v.gif"}, "cannot write a video with sound as"},
      {{"--record-fps", "60"}, "--record-fps goes with --record"},
      {{"--record", "@v.mp4", "--record-fps", "0"}, "--record-fps takes"},
  };
  for (const Case& c : cases) {
    vqtest::TempDir tmp;
    std::filesystem::create_directory(tmp.file("folder"));
    std::vector<std::string> args{"-GUS"};
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? tmp.file(a.substr(1)) : a);
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = vqtest::run_cli(args);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_LT(s, 5) << c.says;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"folder"}) << c.says;
  }
}

// A link of the output's name is written through to its target, as every output is: the
// link stays, and what it leads to is the video.
TEST(Record, ALinkIsWrittenThroughToItsTarget) {
  for (const bool dangling : {false, true}) {
    vqtest::TempDir tmp;
    std::filesystem::create_directory(tmp.file("there"));
    const std::string target = tmp.file("there/video.mp4"), link = tmp.file("link.mp4");
    if (!dangling) {
      std::FILE* f = std::fopen(target.c_str(), "wb");
      std::fputs("old", f);
      std::fclose(f);
    }
    std::filesystem::create_symlink("there/video.mp4", link);
    const auto r = vqtest::run_cli({"--record", link, "-GUS", "--quit-after", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << dangling;
    const auto p =
        probe({"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", target});
    EXPECT_EQ(p.out, "video\naudio\n") << dangling << p.err;
  }
}

}  // namespace
