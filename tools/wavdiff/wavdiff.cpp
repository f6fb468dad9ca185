// How far below the music the difference between two renderings of it lies: the level of
// (B - A) against A over the whole file and in its worst second, in dB. Both files are
// 16-bit stereo WAVs as the program writes them; a length difference counts as a difference
// against silence.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The samples of the data chunk (read to the file's end: a stream's or an RF64 file's sizes
// are not in its header); the chunks before it skipped.
bool read_wav(const char* path, std::vector<int16_t>& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char head[12];
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
  for (;;) {
    unsigned char chunk[8];
    if (!ok || std::fread(chunk, 1, 8, f) != 8) {
      ok = false;
      break;
    }
    if (!std::memcmp(chunk, "data", 4)) break;
    const long n = long(chunk[4] | chunk[5] << 8 | chunk[6] << 16 | uint32_t(chunk[7]) << 24);
    ok = std::fseek(f, n + (n & 1), SEEK_CUR) == 0;
  }
  if (ok) {
    int16_t buf[8192];
    size_t n;
    while ((n = std::fread(buf, sizeof buf[0], 8192, f)) > 0) out.insert(out.end(), buf, buf + n);
  }
  std::fclose(f);
  return ok;
}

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
  if (!read_wav(argv[1], a) || !read_wav(argv[2], b)) {
    std::fprintf(stderr, "wavdiff: cannot read %s\n", a.empty() ? argv[1] : argv[2]);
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
