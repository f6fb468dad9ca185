// A 16-bit stereo WAV file written as it grows. Its header always tells the size of the data
// on the disk, so a run that dies at any moment, or a disk that fills up, leaves a valid file.
// Where the file cannot be rewound (a pipe) it is written as a stream: sizes unknown. A file
// opened with room for 64-bit sizes becomes RF64 once its data outgrows what a WAV's 32 bits
// can say.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False with error() set. `room64`: the header keeps a JUNK chunk that becomes the ds64
  // chunk of an RF64 file past 4 GiB (a run with no end); without it such a file's sizes say
  // unknown, as a stream's do.
  bool open(const std::string& path, int rate, bool room64 = false);
  // Bare samples without a header to the descriptor `fd`, which it then owns (a pipe to an
  // encoder that is told the format).
  void open_raw(int fd);
  bool is_open() const { return fd_ >= 0; }
  void write(const int16_t* frames, size_t count);
  // In a file that can be rewound silence is a hole: it reads as zeros and takes no disk.
  void silence(size_t count);
  // False from the first write that did not reach the file: nothing is written after it.
  bool failed() const { return failed_; }
  // The errno of what failed (0: nothing did).
  int error() const { return error_; }
  bool close();  // false when the file could not be completed
  uint64_t frames() const { return frames_; }

 private:
  bool put(const void* bytes, size_t n);
  void commit();
  void fail(int e) {
    if (!failed_) error_ = e ? e : EIO;
    failed_ = true;
  }
  int fd_ = -1;
  uint64_t frames_ = 0;  // whole frames in the file
  int rate_ = 44100;
  unsigned head_ = 0;  // header bytes before the data
  bool room64_ = false, rf64_ = false;
  bool seekable_ = true, failed_ = false;
  int error_ = 0;
};

}  // namespace host
