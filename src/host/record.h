// Video recording through the ffmpeg program: composed pictures sampled at a constant frame
// rate of machine time, then muxed with the run's audio.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace host {

class Recorder {
 public:
  // nullptr with `err` set when ffmpeg cannot be started.
  static std::unique_ptr<Recorder> start(const std::string& out, std::string& err);
  ~Recorder();

  // Machine thread: a picture composed at machine time `t_ns`; `song_s` drives the progress bar.
  void frame(const pc::Picture& p, uint64_t t_ns, double song_s);
  // Ends the video and muxes it with `wav` (empty: no sound) into the output file.
  bool finish(const std::string& wav, std::string& err);

  static constexpr int kWidth = 960, kHeight = 720, kFps = 60;

 private:
  Recorder() = default;
  bool emit(const pc::Picture& p);

  std::string out_, video_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool failed_ = false;
  uint64_t next_frame_ = 0;
  std::optional<pc::Picture> last_;
  std::vector<uint8_t> rgb_;
  double last_progress_ = -1;
};

}  // namespace host
