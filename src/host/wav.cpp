#include "host/wav.h"

#include <unistd.h>

#include <vector>

namespace host {

namespace {
void le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> header(int rate, uint64_t frames) {
  const uint32_t data = uint32_t(frames * 4);
  std::vector<uint8_t> h;
  for (char c : std::string("RIFF")) h.push_back(uint8_t(c));
  le(h, 36 + data, 4);
  for (char c : std::string("WAVEfmt ")) h.push_back(uint8_t(c));
  le(h, 16, 4);
  le(h, 1, 2);  // PCM
  le(h, 2, 2);  // stereo
  le(h, uint32_t(rate), 4);
  le(h, uint32_t(rate) * 4, 4);
  le(h, 4, 2);
  le(h, 16, 2);
  for (char c : std::string("data")) h.push_back(uint8_t(c));
  le(h, data, 4);
  return h;
}
}  // namespace

WavWriter::~WavWriter() {
  close();
}

bool WavWriter::open(const std::string& path, int rate) {
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) return false;
  rate_ = rate;
  const std::vector<uint8_t> h = header(rate, 0);
  failed_ = std::fwrite(h.data(), 1, h.size(), f_) != h.size();
  return !failed_;
}

void WavWriter::put(const int16_t* frames, size_t count) {
  // Little-endian samples, as the host stores them.
  if (std::fwrite(frames, 4, count, f_) != count) failed_ = true;
  frames_ += count;
}

// The data first, then the sizes that cover it: dying between the two loses nothing.
void WavWriter::commit() {
  if (std::fflush(f_) != 0) {
    failed_ = true;
    return;
  }
  const std::vector<uint8_t> h = header(rate_, frames_);
  const int fd = fileno(f_);
  // A pipe cannot be rewritten; close() says so.
  if (pwrite(fd, &h[4], 4, 4) != 4 || pwrite(fd, &h[40], 4, 40) != 4) return;
}

void WavWriter::write(const int16_t* frames, size_t count) {
  if (!f_ || !count) return;
  put(frames, count);
  commit();
}

void WavWriter::silence(size_t count) {
  if (!f_ || !count) return;
  static const int16_t zeros[2 * 1024] = {};
  while (count) {
    const size_t n = count < 1024 ? count : 1024;
    put(zeros, n);
    count -= n;
  }
  commit();
}

bool WavWriter::close() {
  if (!f_) return !failed_;
  const std::vector<uint8_t> h = header(rate_, frames_);
  if (std::fseek(f_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), f_) != h.size())
    failed_ = true;
  if (std::fclose(f_) != 0) failed_ = true;
  f_ = nullptr;
  return !failed_;
}

}  // namespace host
