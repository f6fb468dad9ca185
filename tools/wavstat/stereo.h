// What a stereo mix keeps when it is played: its level, how alike its two channels are, and
// what a mono fold-down ((L + R) / 2: a phone, a laptop's speaker, a hall's PA) leaves of it,
// over a whole file and in each of its seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wavstat {

// Sums over a stretch of stereo frames, full scale 1.
struct Sums {
  double ll = 0, rr = 0, lr = 0, peak = 0;
  size_t frames = 0;
  void add(double l, double r);
  void add(const Sums& o);
  double level_db() const;     // RMS of both channels against full scale
  double peak_db() const;      // the largest sample against full scale
  double correlation() const;  // of left and right, 1 alike, 0 unrelated, -1 opposite
  double mono_db() const;      // the fold-down's level against the stereo level's
  double side_over_mid_db() const;
};

struct Report {
  Sums whole;
  Sums band;  // 1-4 kHz, where a chorus that cancels in mono is heard most
  std::vector<Sums> seconds;
  // The second that loses most in mono, among those within 30 dB of the whole's level (the
  // quiet ones say little); -1 when there is none.
  int worst = -1;
};

// Interleaved 16-bit stereo frames at `rate`.
Report measure(const int16_t* frames, size_t count, int rate);

// A 16-bit stereo PCM WAV (RIFF or RF64; a data size the header does not know runs to the
// end of the file). False with `err` set when it is not one.
bool read_wav(const std::string& path, std::vector<int16_t>& frames, int& rate, std::string& err);

}  // namespace wavstat
