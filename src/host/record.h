// Video recording through the ffmpeg program: composed pictures sampled at a constant frame
// rate of machine time, scaled and fed to the encoder on a thread of its own, then muxed with
// the run's audio.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/worker.h"
#include "pc/picture.h"

namespace host {

class Recorder {
 public:
  // A video of 320 x 240 times `scale` (0: the default, 2), so that every emulated pixel is
  // whole blocks of the encoder's colour planes and stays crisp. nullptr with `err` set when
  // ffmpeg cannot be started.
  static std::unique_ptr<Recorder> start(const std::string& out, int scale, std::string& err);
  ~Recorder();

  // Machine thread: the video begins at machine time `t_ns`, and its sound with it (a run
  // that starts late). Without it both begin at the start of the run.
  void begin_at(uint64_t t_ns);
  // Machine thread: a picture composed at machine time `t_ns`.
  void frame(const pc::Picture& p, uint64_t t_ns);
  // Ends the video and muxes it with `wav` (empty: no sound) into the output file.
  bool finish(const std::string& wav, std::string& err);
  // The encoder has stopped taking pictures (ffmpeg failed).
  bool failed() const { return failed_.load(); }

  static constexpr int kDefaultScale = 2, kFps = 60;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // The encoder thread's work: one picture, shown for `frames` video frames.
  struct Job {
    std::shared_ptr<const pc::Picture> picture;
    uint64_t frames;
  };
  Recorder() = default;
  void emit(const Job& j);  // encoder thread

  std::string out_, video_;
  int width_ = 0, height_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::atomic<bool> failed_{false};  // set by the encoder thread
  uint64_t next_frame_ = 0;
  uint64_t begin_ns_ = 0;  // where the video begins in the run's sound
  std::shared_ptr<const pc::Picture> last_;
  std::vector<uint8_t> yuv_;  // encoder thread
  std::unique_ptr<Worker<Job>> encoder_;
};

}  // namespace host
