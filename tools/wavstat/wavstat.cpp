// A soundtrack's mix as a listener meets it: the level, the left/right correlation and what a
// mono fold-down loses, over the whole WAV, in the 1-4 kHz band and in its worst second.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "wavstat/stereo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavstat FILE.wav\n");
    return 2;
  }
  std::vector<int16_t> s;
  int rate = 0;
  std::string err;
  if (!wavstat::read_wav(argv[1], s, rate, err)) {
    std::fprintf(stderr, "wavstat: %s\n", err.c_str());
    return 2;
  }
  const wavstat::Report r = wavstat::measure(s.data(), s.size() / 2, rate);
  const wavstat::Sums& w = r.whole;
  std::printf(
      "whole: level %.1f dBFS RMS, peak %.1f dBFS, correlation %.2f, mono %.1f dB, "
      "side %.1f dB against mid\n",
      w.level_db(), w.peak_db(), w.correlation(), w.mono_db(), w.side_over_mid_db());
  std::printf("1-4 kHz: correlation %.2f, mono %.1f dB\n", r.band.correlation(), r.band.mono_db());
  if (r.worst >= 0) {
    const wavstat::Sums& x = r.seconds[size_t(r.worst)];
    std::printf("worst second (at %d s): level %.1f dBFS RMS, correlation %.2f, mono %.1f dB\n",
                r.worst, x.level_db(), x.correlation(), x.mono_db());
  }
  double loudest = -INFINITY;
  for (const wavstat::Sums& x : r.seconds) loudest = std::max(loudest, x.level_db());
  std::printf("loudest second: level %.1f dBFS RMS\n", loudest);
  return 0;
}
