// A 16-bit stereo WAV file written as it grows; the sizes are filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class WavWriter {
 public:
  ~WavWriter();
  bool open(const std::string& path, int rate);
  void write(const int16_t* frames, size_t count);
  void silence(size_t count);
  bool close();  // false when the file could not be completed
  uint64_t frames() const { return frames_; }

 private:
  std::FILE* f_ = nullptr;
  uint64_t frames_ = 0;
  int rate_ = 44100;
  bool failed_ = false;
};

}  // namespace host
