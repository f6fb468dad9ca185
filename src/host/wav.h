// A 16-bit stereo WAV file written as it grows. Its header always tells the size of the data
// written so far, so a run that dies at any moment leaves a valid file.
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
  void put(const int16_t* frames, size_t count);
  void commit();
  std::FILE* f_ = nullptr;
  uint64_t frames_ = 0;
  int rate_ = 44100;
  bool failed_ = false;
};

}  // namespace host
