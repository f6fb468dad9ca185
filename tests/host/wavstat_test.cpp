// The mix's figures on signals whose answers are known, and the WAV forms the reader takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "wavstat/stereo.h"

namespace vqtest {
namespace {

// Builds signals and WAV files in memory and checks what wavstat makes of them. The measuring
// tests turn a function of time into interleaved 16-bit stereo, pass it to wavstat::measure and
// compare the report with figures worked out by hand. The reading test assembles headers byte by
// byte, writes each to a temporary file and has wavstat::read_wav accept or refuse it. This rate
// is shared by both halves; its half, 4000 Hz, is just the top of the 1-4 kHz band.
constexpr int kRate = 8000;

// `seconds` of frames whose left and right are `f(t)` at each second t.
std::vector<int16_t> signal(int seconds,
                            const std::function<std::pair<double, double>(double)>& f) {
  std::vector<int16_t> v;
  for (int i = 0; i < seconds * kRate; ++i) {
    const auto [l, r] = f(double(i) / kRate);
    // Scaling by 32767 keeps a full-scale 1.0 inside 16 bits; values beyond 1 would not fit.
    v.push_back(int16_t(std::lround(l * 32767)));
    v.push_back(int16_t(std::lround(r * 32767)));
  }
  return v;
}

double tone(double t, double hz) {
  return std::sin(2 * std::numbers::pi * hz * t);
}

TEST(WavStat, FiguresOfKnownMixes) {
  struct Case {
    const char* what;
    std::function<std::pair<double, double>(double)> f;
    double correlation, mono_db, level_db, band_correlation, peak_db;
  };
  const double half = 0.5;
  // Levels are mean power over both channels: a sine of amplitude 0.5 has power 0.125, or -9.03
  // dB, and with the other side silent the mean halves to -12.04. The mono figure sets the power
  // of (left + right) / 2 against that mean: for 0.25 and 0.5 of one tone, 0.0703 / 0.0781 = 0.9,
  // or -0.46 dB. The silent side must give a correlation of 0, not a NaN from dividing by zero.
  // Tones of whole hertz complete their cycles in each second, so unrelated ones average out.
  const Case cases[] = {
      {"the same in both",
       [&](double t) {
         return std::pair{half * tone(t, 440), half * tone(t, 440)};
       },
       1, 0, -9.03, 1, -6.02},
      {"opposite phase",
       [&](double t) {
         return std::pair{half * tone(t, 440), -half * tone(t, 440)};
       },
       -1, -INFINITY, -9.03, -1, -6.02},
      {"two unrelated tones",
       [&](double t) {
         return std::pair{half * tone(t, 440), half * tone(t, 660)};
       },
       0, -3.01, -9.03, 0, -6.02},
      {"one side only",
       [&](double t) {
         return std::pair{half * tone(t, 440), 0.0};
       },
       0, -3.01, -12.04, 0, -6.02},
      {"a quarter period apart",
       [&](double t) {
         return std::pair{half * tone(t, 440), half * tone(t + 0.25 / 440, 440)};
       },
       0, -3.01, -9.03, 0, -6.02},
      {"louder on the right",
       [&](double t) {
         return std::pair{0.25 * tone(t, 440), half * tone(t, 440)};
       },
       1, -0.46, -11.07, 1, -6.02},
      {"opposite in the 1-4 kHz band only",
       [&](double t) {
         // The 50 Hz part is alike in both channels and the 2 kHz part opposite, with equal power,
         // so they cancel in the whole correlation. Only the second lies in the band, which
         // therefore reads -1.
         const double low = 0.4 * tone(t, 50), high = 0.4 * tone(t, 2000);
         return std::pair{low + high, low - high};
       },
       0, -3.01, -7.96, -1, -1.94},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> s = signal(2, c.f);
    const wavstat::Report r = wavstat::measure(s.data(), s.size() / 2, kRate);
    EXPECT_NEAR(r.whole.correlation(), c.correlation, 0.01) << c.what;
    // An infinite expectation has no useful tolerance around it, so any loss beyond 60 dB passes.
    if (std::isinf(c.mono_db))
      EXPECT_LT(r.whole.mono_db(), -60) << c.what;
    else
      EXPECT_NEAR(r.whole.mono_db(), c.mono_db, 0.05) << c.what;
    EXPECT_NEAR(r.whole.level_db(), c.level_db, 0.05) << c.what;
    EXPECT_NEAR(r.band.correlation(), c.band_correlation, 0.02) << c.what;
    EXPECT_NEAR(r.whole.peak_db(), c.peak_db, 0.05) << c.what;
    EXPECT_EQ(r.seconds.size(), 2u) << c.what;
  }
}

// The worst second is the one that loses most in mono among those loud enough to hear.
TEST(WavStat, WorstSecondSkipsTheQuietOnes) {
  const std::vector<int16_t> s = signal(4, [](double t) {
    const double a = tone(t, 300), b = tone(t, 500);
    if (t < 1) return std::pair{0.5 * a, 0.5 * a};        // alike
    if (t < 2) return std::pair{0.001 * a, -0.001 * a};   // opposite, 54 dB down
    // In mono this leaves 0.5 a - 0.25 b, power 0.156 against a channel mean of 0.1875: a loss of
    // only 0.8 dB, less than the 3 dB of the last second.
    if (t < 3) return std::pair{0.5 * a, 0.5 * (a - b)};  // partly alike
    return std::pair{0.5 * a, 0.5 * b};                   // unrelated: the worst heard
  });
  const wavstat::Report r = wavstat::measure(s.data(), s.size() / 2, kRate);
  // Seconds count from 0. Second 1 cancels completely in mono and would win if its level were
  // ignored.
  EXPECT_EQ(r.worst, 3);
  EXPECT_NEAR(r.seconds[3].mono_db(), -3.01, 0.05);
}

void put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += char(v >> (8 * i));
}

// A header before `samples`: RIFF or RF64, the data's size known or not.
std::string wav_file(const char* riff, uint32_t data_size, int channels, int bits, size_t samples) {
  std::string b = riff;
  // The RIFF size is unknown in every file made here, so the reader cannot depend on it.
  put32(b, 0xFFFFFFFFu);
  b += "WAVE";
  if (!std::strcmp(riff, "RF64")) {
    b += "ds64";
    put32(b, 28);
    // The 64-bit RIFF size (left 0), data size and frame count; with the empty table's 32-bit
    // length below they fill the 28 bytes.
    for (uint64_t v : {uint64_t(0), uint64_t(samples * 2), uint64_t(samples / 2)}) {
      put32(b, uint32_t(v));
      put32(b, uint32_t(v >> 32));
    }
    put32(b, 0);
  }
  b += "fmt ";
  put32(b, 16);
  b += char(1), b += char(0), b += char(channels), b += char(0);
  put32(b, kRate);
  put32(b, uint32_t(kRate * channels * bits / 8));
  b += char(channels * bits / 8), b += char(0), b += char(bits), b += char(0);
  b += "data";
  put32(b, data_size);
  // Sample i holds the value i (below 128 here), so a reader that starts at the wrong byte shows
  // up in the values. Two bytes are written per sample whatever `bits` says.
  for (size_t i = 0; i < samples; ++i) b += char(i), b += char(0);
  return b;
}

// A chunk of another kind, its body of odd length and padded.
const std::string kOddChunk("LIST\x03\0\0\0abc\0", 12);

// `w` with kOddChunk before its data chunk.
std::string odd_chunk_first(std::string w) {
  // The chunk states 3 bytes but takes 4 with its padding; a reader that skips only 3 looks for
  // the next header one byte early.
  return w.insert(w.find("data"), kOddChunk);
}

TEST(WavStat, ReadsWhatTheProgramWritesAndRefusesTheRest) {
  TempDir d;
  struct Case {
    const char* what;
    std::string bytes;
    size_t samples;  // -1: refused
  };
  // Twenty samples are 40 bytes. A stated size of 400 must yield just what is there, while in the
  // RF64 file with a trailing chunk the ds64 size has to stop the reader, or those 12 bytes would
  // add 6 samples.
  const Case cases[] = {
      {"RIFF", wav_file("RIFF", 40, 2, 16, 20), 20},
      {"a stream (size unknown)", wav_file("RIFF", 0xFFFFFFFFu, 2, 16, 20), 20},
      {"RF64", wav_file("RF64", 0xFFFFFFFFu, 2, 16, 20), 20},
      {"a size past the end", wav_file("RIFF", 400, 2, 16, 20), 20},
      {"an odd-sized chunk before the data", odd_chunk_first(wav_file("RIFF", 40, 2, 16, 20)), 20},
      {"RF64 with a chunk after its data", wav_file("RF64", 0xFFFFFFFFu, 2, 16, 20) + kOddChunk,
       20},
      {"mono", wav_file("RIFF", 40, 1, 16, 20), size_t(-1)},
      {"8-bit", wav_file("RIFF", 40, 2, 8, 20), size_t(-1)},
      {"not a WAV", std::string(64, 'x'), size_t(-1)},
  };
  for (const Case& c : cases) {
    const std::string path = d.file("t.wav");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read; opening it again empties the previous case's file.
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::vector<int16_t> s;
    int rate = 0;
    std::string err;
    const bool ok = wavstat::read_wav(path, s, rate, err);
    EXPECT_EQ(ok, c.samples != size_t(-1)) << c.what << ": " << err;
    if (ok) {
      EXPECT_EQ(s.size(), c.samples) << c.what;
      EXPECT_EQ(rate, kRate) << c.what;
      EXPECT_EQ(s[3], 3) << c.what;
    }
  }
}

}  // namespace
}  // namespace vqtest
