// Video recording through the ffmpeg program: composed pictures sampled at a constant frame
// rate of machine time, scaled and fed to the encoder on a thread of its own, the run's sound
// through a second pipe to an encoder of its own. The file is made unnamed in the output's
// folder and appears under the output's name whole, at the end; nothing else is written
// beside it.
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
  // ffmpeg cannot be started, cannot write that kind of file, or `out` cannot be written.
  static std::unique_ptr<Recorder> start(const std::string& out, int scale, std::string& err);
  ~Recorder();

  // Machine thread: the video begins at machine time `t_ns`, and its sound with it (a run
  // that starts late). Without it both begin at the start of the run.
  void begin_at(uint64_t t_ns);
  // Machine thread: a picture composed at machine time `t_ns`.
  void frame(const pc::Picture& p, uint64_t t_ns);
  // The pipe for the sound (bare 16-bit stereo samples at 44.1 kHz, from the video's
  // beginning), handed over once; whoever takes it closes it when the sound ends.
  int take_sound_fd();
  // Ends the video, the sound having ended, and puts the file in place.
  bool finish(std::string& err);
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
  void clean_up();

  std::string out_;
  std::string private_, link_;  // a folder of our own for the name ffmpeg writes to
  int width_ = 0, height_ = 0;
  pid_t pid_ = -1, sound_pid_ = -1;  // the video's encoder, which writes the file; the sound's
  int fd_ = -1, sound_fd_ = -1;
  int file_fd_ = -1;                 // the unnamed file (-1: ffmpeg writes `out` itself)
  std::atomic<bool> failed_{false};  // set by the encoder thread
  uint64_t next_frame_ = 0;
  std::shared_ptr<const pc::Picture> last_;
  std::vector<uint8_t> yuv_;                      // encoder thread: the picture
  std::shared_ptr<const pc::Picture> converted_;  // that yuv_ holds
  std::unique_ptr<Worker<Job>> encoder_;
};

}  // namespace host
