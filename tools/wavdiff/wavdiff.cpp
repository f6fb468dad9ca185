// How far below the music the difference between two renderings of it lies: the level of
// (B - A) against A over the whole file and in its worst second, in dB. Both files are
// 16-bit stereo WAVs; a length difference counts as a difference against silence.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wavstat/stereo.h"

namespace {

double db(double noise, double music) {
  if (noise <= 0) return -INFINITY;
  if (music <= 0) return INFINITY;
  return 10 * std::log10(noise / music);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wavdiff A.wav B.wav\n");
    return 2;
  }
  std::vector<int16_t> a, b;
  int rate = 0;
  std::string err;
  if (!wavstat::read_wav(argv[1], a, rate, err) || !wavstat::read_wav(argv[2], b, rate, err)) {
    std::fprintf(stderr, "wavdiff: %s\n", err.c_str());
    return 2;
  }
  const size_t n = std::max(a.size(), b.size());
  a.resize(n, 0);
  b.resize(n, 0);
  constexpr size_t kSecond = 2 * 44100;
  double music = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    music += double(a[i]) * a[i];
    noise += double(b[i] - a[i]) * (b[i] - a[i]);
  }
  // Quiet seconds say little: only those within 30 dB of the whole file's level count.
  const double loud = music / double(n) * 1e-3 * double(kSecond);
  double worst = -INFINITY;
  size_t worst_at = 0;
  for (size_t s = 0; s < n; s += kSecond) {
    double m = 0, d = 0;
    for (size_t i = s; i < std::min(n, s + kSecond); ++i) {
      m += double(a[i]) * a[i];
      d += double(b[i] - a[i]) * (b[i] - a[i]);
    }
    if (m > loud && db(d, m) > worst) {
      worst = db(d, m);
      worst_at = s / kSecond;
    }
  }
  std::printf("difference %.1f dB against the music; worst second %.1f dB (at %zu s)\n",
              db(noise, music), worst, worst_at);
  return 0;
}
