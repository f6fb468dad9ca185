#include "host/wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace host {

namespace {
constexpr uint32_t kUnknown = 0xFFFFFFFF;  // a size not known (a stream), or in ds64 (RF64)
constexpr unsigned kDs64Bytes = 28;        // three 64-bit sizes and an empty table

void le(uint8_t* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The header, sizes zero or unknown; returns its length. `room64`: a JUNK chunk as long as
// a ds64 chunk first.
unsigned header(uint8_t* h, int rate, bool room64, uint32_t sizes) {
  std::memcpy(h, "RIFF", 4);
  le(h + 4, sizes, 4);
  std::memcpy(h + 8, "WAVE", 4);
  unsigned at = 12;
  if (room64) {
    std::memcpy(h + at, "JUNK", 4);
    le(h + at + 4, kDs64Bytes, 4);
    std::memset(h + at + 8, 0, kDs64Bytes);
    at += 8 + kDs64Bytes;
  }
  std::memcpy(h + at, "fmt ", 4);
  le(h + at + 4, 16, 4);
  le(h + at + 8, 1, 2);   // PCM
  le(h + at + 10, 2, 2);  // stereo
  le(h + at + 12, uint32_t(rate), 4);
  le(h + at + 16, uint32_t(rate) * 4, 4);
  le(h + at + 20, 4, 2);
  le(h + at + 22, 16, 2);
  std::memcpy(h + at + 24, "data", 4);
  le(h + at + 28, sizes, 4);
  return at + 32;
}
}  // namespace

WavWriter::~WavWriter() {
  close();
}

bool WavWriter::open(const std::string& path, int rate, bool room64) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  rate_ = rate;
  seekable_ = lseek(fd_, 0, SEEK_CUR) >= 0;
  room64_ = room64 && seekable_;
  uint8_t h[80];
  head_ = header(h, rate, room64_, seekable_ ? 0 : kUnknown);
  return put(h, head_);
}

void WavWriter::open_raw(int fd) {
  fd_ = fd;
  seekable_ = false;
  head_ = 0;
}

// Whatever part of `bytes` reaches the file stays; a frame cut short is taken off again, so
// that the file ends on the last whole frame.
bool WavWriter::put(const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (n) {
    const ssize_t k = ::write(fd_, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      fail(k < 0 ? errno : ENOSPC);
      if (seekable_) {
        const off_t end = lseek(fd_, 0, SEEK_CUR);
        if (end > off_t(head_) && (end - head_) % 4) {
          [[maybe_unused]] const int r = ftruncate(fd_, end - (end - head_) % 4);
        }
      }
      return false;
    }
    p += k;
    n -= size_t(k);
  }
  return true;
}

// The data first, then the sizes that cover it: dying between the two loses nothing. Past
// 32 bits the 64-bit sizes go in first, then the names that make the file RF64.
void WavWriter::commit() {
  if (!seekable_) return;
  const off_t end = lseek(fd_, 0, SEEK_CUR);
  if (end < off_t(head_)) return;
  const uint64_t data = uint64_t(end - head_) / 4 * 4, riff = head_ - 8 + data;
  frames_ = data / 4;
  uint8_t b[kDs64Bytes] = {};
  const auto at = [&](const void* p, size_t n, off_t o) {
    if (pwrite(fd_, p, n, o) != ssize_t(n)) fail(errno);
  };
  if (riff < kUnknown) {
    le(b, riff, 4);
    at(b, 4, 4);
    le(b, data, 4);
    at(b, 4, head_ - 4);
    return;
  }
  if (!room64_) {
    // More than a WAV can say: its sizes unknown, as a stream's.
    le(b, kUnknown, 4);
    at(b, 4, 4);
    at(b, 4, head_ - 4);
    return;
  }
  le(b, riff, 8);
  le(b + 8, data, 8);
  le(b + 16, frames_, 8);
  at(b, rf64_ ? 24 : kDs64Bytes, 20);
  if (rf64_) return;
  at("ds64", 4, 12);
  le(b, kUnknown, 4);
  at(b, 4, head_ - 4);
  std::memcpy(b, "RF64", 4);
  le(b + 4, kUnknown, 4);
  at(b, 8, 0);
  rf64_ = true;
}

void WavWriter::write(const int16_t* frames, size_t count) {
  if (fd_ < 0 || failed_ || !count) return;
  if (put(frames, count * 4) && !seekable_) frames_ += count;
  commit();
}

void WavWriter::silence(size_t count) {
  if (fd_ < 0 || failed_ || !count) return;
  if (seekable_) {
    const off_t end = lseek(fd_, 0, SEEK_CUR) + off_t(count) * 4;
    if (ftruncate(fd_, end) != 0 || lseek(fd_, end, SEEK_SET) != end) fail(errno);
    commit();
    return;
  }
  static const int16_t zeros[2 * 4096] = {};
  while (count && !failed_) {
    const size_t n = count < 4096 ? count : 4096;
    if (put(zeros, n * 4)) frames_ += n;
    count -= n;
  }
}

bool WavWriter::close() {
  if (fd_ < 0) return !failed_;
  commit();
  if (::close(fd_) != 0) fail(errno);
  fd_ = -1;
  return !failed_;
}

}  // namespace host
