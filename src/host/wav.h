// A 16-bit stereo WAV file written as it grows. Its header always tells the size of the data
// on the disk, so a run that dies at any moment, or a disk that fills up, leaves a valid file.
// Where the file cannot be rewound (a pipe) it is written as a stream: sizes unknown.
#pragma once

#include <cstdint>
#include <string>

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, int rate);
  // Bare samples without a header to the descriptor `fd`, which it then owns (a pipe to an
  // encoder that is told the format).
  void open_raw(int fd);
  bool is_open() const { return fd_ >= 0; }
  void write(const int16_t* frames, size_t count);
  void silence(size_t count);
  // False from the first write that did not reach the file: nothing is written after it.
  bool failed() const { return failed_; }
  bool close();  // false when the file could not be completed
  uint64_t frames() const { return frames_; }

 private:
  bool put(const void* bytes, size_t n);
  void commit();
  int fd_ = -1;
  uint64_t frames_ = 0;  // whole frames in the file
  int rate_ = 44100;
  bool seekable_ = true, failed_ = false;
};

}  // namespace host
