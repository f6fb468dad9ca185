#include "host/wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {
constexpr uint32_t kStreamSize = 0xFFFFFFFF;  // what a streaming WAV says of its sizes

void le(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

void header(uint8_t h[44], int rate, uint32_t data) {
  std::memcpy(h, "RIFF", 4);
  le(h + 4, data == kStreamSize ? kStreamSize : 36 + data, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  le(h + 16, 16, 4);
  le(h + 20, 1, 2);  // PCM
  le(h + 22, 2, 2);  // stereo
  le(h + 24, uint32_t(rate), 4);
  le(h + 28, uint32_t(rate) * 4, 4);
  le(h + 32, 4, 2);
  le(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  le(h + 40, data, 4);
}
}  // namespace

WavWriter::~WavWriter() {
  close();
}

bool WavWriter::open(const std::string& path, int rate) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  rate_ = rate;
  seekable_ = lseek(fd_, 0, SEEK_CUR) >= 0;
  uint8_t h[44];
  header(h, rate, seekable_ ? 0 : kStreamSize);
  return put(h, sizeof h);
}

void WavWriter::open_raw(int fd) {
  fd_ = fd;
  seekable_ = false;
}

// Whatever part of `bytes` reaches the file stays; a frame cut short is taken off again, so
// that the file ends on the last whole frame.
bool WavWriter::put(const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (n) {
    const ssize_t k = ::write(fd_, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      failed_ = true;
      if (seekable_) {
        const off_t end = lseek(fd_, 0, SEEK_CUR);
        if (end > 44 && (end - 44) % 4) {
          [[maybe_unused]] const int r = ftruncate(fd_, end - (end - 44) % 4);
        }
      }
      return false;
    }
    p += k;
    n -= size_t(k);
  }
  return true;
}

// The data first, then the sizes that cover it: dying between the two loses nothing.
void WavWriter::commit() {
  if (!seekable_) return;
  const off_t end = lseek(fd_, 0, SEEK_CUR);
  if (end < 44) return;
  frames_ = uint64_t(end - 44) / 4;
  uint8_t h[44];
  header(h, rate_, uint32_t(frames_ * 4));
  if (pwrite(fd_, h + 4, 4, 4) != 4 || pwrite(fd_, h + 40, 4, 40) != 4) failed_ = true;
}

void WavWriter::write(const int16_t* frames, size_t count) {
  if (fd_ < 0 || failed_ || !count) return;
  if (put(frames, count * 4) && !seekable_) frames_ += count;
  commit();
}

void WavWriter::silence(size_t count) {
  if (fd_ < 0 || failed_ || !count) return;
  static const int16_t zeros[2 * 4096] = {};
  while (count && !failed_) {
    const size_t n = count < 4096 ? count : 4096;
    if (put(zeros, n * 4) && !seekable_) frames_ += n;
    count -= n;
  }
  commit();
}

bool WavWriter::close() {
  if (fd_ < 0) return !failed_;
  commit();
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  return !failed_;
}

}  // namespace host
