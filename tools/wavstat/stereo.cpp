/*
 * Measures how a 16-bit stereo recording behaves in level, stereo width and mono playback.
 * read_wav() loads the interleaved samples, and measure() turns them into one Sums per second, one
 * for the whole and one for a 1 to 4 kHz band. Sums keeps only the channel energies, their cross
 * product, the peak and a frame count, and its dB figures are derived from these on request.
 */
#include "wavstat/stereo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace wavstat {

namespace {

double db(double x) {
  return x > 0 ? 10 * std::log10(x) : -INFINITY;
}

// A band-pass biquad (the audio cookbook's, constant peak gain).
class BandPass {
 public:
  // The centre is the geometric mean: 1000 and 4000 give 2000 Hz and q = 2000 / 3000. The object
  // remembers past samples, so each channel needs its own.
  BandPass(double low, double high, int rate) {
    const double f = std::sqrt(low * high), q = f / (high - low);
    const double w = 2 * std::numbers::pi * f / rate, alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    b0_ = alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, a1_, a2_, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

uint32_t le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const unsigned char* p) {
  return le32(p) | uint64_t(le32(p + 4)) << 32;
}

}  // namespace

void Sums::add(double l, double r) {
  ll += l * l;
  rr += r * r;
  lr += l * r;
  peak = std::max({peak, std::abs(l), std::abs(r)});
  ++frames;
}

void Sums::add(const Sums& o) {
  ll += o.ll;
  rr += o.rr;
  lr += o.lr;
  peak = std::max(peak, o.peak);
  frames += o.frames;
}

double Sums::level_db() const {
  return frames ? db((ll + rr) / (2.0 * double(frames))) : -INFINITY;
}
double Sums::peak_db() const {
  return 20 * std::log10(peak > 0 ? peak : 1e-12);
}
double Sums::correlation() const {
  return ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 0;
}
// Energy of L + R against twice the channels' total: identical channels give 0 dB, uncorrelated
// ones about -3, opposite ones -INFINITY.
double Sums::mono_db() const {
  return db((ll + rr + 2 * lr) / (2 * (ll + rr)));
}
double Sums::side_over_mid_db() const {
  return db(ll + rr - 2 * lr) - db(ll + rr + 2 * lr);
}

Report measure(const int16_t* frames, size_t count, int rate) {
  Report r;
  BandPass bl(1000, 4000, rate), br(1000, 4000, rate);
  for (size_t i = 0; i < count; ++i) {
    // Opens a new second at frame 0 too, so back() is valid; the last one may be shorter. rate
    // must be positive.
    if (i % size_t(rate) == 0) r.seconds.emplace_back();
    const double l = frames[2 * i] / 32768.0, rt = frames[2 * i + 1] / 32768.0;
    r.seconds.back().add(l, rt);
    r.band.add(bl(l), br(rt));
  }
  for (const Sums& s : r.seconds) r.whole.add(s);
  // Seconds 30 dB or more below the whole are passed over, so near-silence can't be picked as the
  // worst for mono.
  const double quiet = r.whole.level_db() - 30;
  for (size_t s = 0; s < r.seconds.size(); ++s)
    if (r.seconds[s].level_db() > quiet &&
        (r.worst < 0 || r.seconds[s].mono_db() < r.seconds[size_t(r.worst)].mono_db()))
      r.worst = int(s);
  return r;
}

bool read_wav(const std::string& path, std::vector<int16_t>& frames, int& rate, std::string& err) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    err = "cannot read " + path;
    return false;
  }
  std::vector<unsigned char> b;
  unsigned char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  // Set ahead of the parsing so each later failure carries it; success is told by the return value
  // alone.
  err = path + " is not a 16-bit stereo PCM WAV";
  if (b.size() < 12 || (std::memcmp(b.data(), "RIFF", 4) && std::memcmp(b.data(), "RF64", 4)) ||
      std::memcmp(b.data() + 8, "WAVE", 4))
    return false;
  uint64_t data_size64 = 0;  // RF64's sizes live in its ds64 chunk
  bool fmt_ok = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const unsigned char* c = b.data() + at;
    const uint64_t size = le32(c + 4);
    if (!std::memcmp(c, "ds64", 4) && at + 8 + 24 <= b.size()) data_size64 = le64(c + 16);
    if (!std::memcmp(c, "fmt ", 4) && at + 8 + 16 <= b.size()) {
      const unsigned char* p = c + 8;
      fmt_ok = (p[0] | p[1] << 8) == 1 && (p[2] | p[3] << 8) == 2 && (p[14] | p[15] << 8) == 16;
      rate = int(le32(p + 4));
    }
    if (!std::memcmp(c, "data", 4)) {
      if (!fmt_ok || rate <= 0) return false;
      // FFFFFFFF defers to the ds64 size or, without one, to the end of the file.
      uint64_t n = size == 0xFFFFFFFFu ? (data_size64 ? data_size64 : UINT64_MAX) : size;
      // Clipped to the bytes present and to whole 4-byte frames: 1003 bytes become 1000, or 500
      // samples.
      n = std::min<uint64_t>(n, b.size() - at - 8) / 4 * 4;
      frames.resize(size_t(n / 2));
      std::memcpy(frames.data(), c + 8, size_t(n));
      return true;
    }
    // Chunks are padded to even length: size 5 advances 14 bytes.
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace wavstat
