// Video recording: composed pictures made YUV and encoded on threads of their own, the run's
// sound through a pipe to an encoder thread of its own, both into one file. The file is
// made without a name (or under a hidden one) beside the output and takes the output's name
// whole, at the end; a link of that name is written through to its target.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/framing.h"
#include "host/videofile.h"
#include "host/worker.h"
#include "pc/picture.h"

namespace host {

class Bands;

class Recorder {
 public:
  // A video of 320 x 240 times `scale` (0: the default, 2), so that every emulated pixel is
  // whole blocks of the encoder's colour planes and stays crisp; each picture at its own
  // time, or `fps` frames a second (0: at their own times). nullptr with `err` set when
  // that kind of file cannot hold the video or `out` cannot be written.
  static std::unique_ptr<Recorder> start(const std::string& out, int scale, int fps,
                                         std::string& err);
  ~Recorder();

  // Machine thread: the video begins at machine time `t_ns`, and its sound with it (a run
  // that starts late). Without it both begin at the start of the run.
  void begin_at(uint64_t t_ns);
  // Machine thread: a picture composed at machine time `t_ns`.
  void frame(const pc::Picture& p, uint64_t t_ns);
  // The pipe for the sound (bare 16-bit stereo samples at 44.1 kHz, from the video's
  // beginning), handed over once; whoever takes it closes it when the sound ends.
  int take_sound_fd();
  // Ends the video at machine time `t_ns`, the sound having ended, and puts the file in
  // place. A video without a picture is not kept.
  bool finish(uint64_t t_ns, std::string& err);
  // The encoder has stopped taking pictures (a write failed).
  bool failed() const { return failed_.load(); }

  static constexpr int kDefaultScale = 2;
  // After Ctrl+C the recording takes its name only this long after the run ended, so that
  // a second press meant to discard it still can.
  static constexpr int kSecondPressMs = 2000;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Recorder() = default;
  void emit(const Framing::Shown& s);  // encoder thread
  void read_sound();                   // sound thread
  bool put_in_place(std::string& err);

  std::string name_;    // the output as given
  std::string out_;     // where the file goes: the output, or the target of its link
  std::string hidden_;  // the file's name until it is whole (empty: it has none)
  int width_ = 0, height_ = 0;
  int file_fd_ = -1, sound_in_ = -1, sound_fd_ = -1;
  std::atomic<bool> failed_{false};
  Framing framing_{0};
  std::unique_ptr<VideoFile> file_;
  std::shared_ptr<const pc::Picture> converted_;  // encoder thread: the canvas shows it
  std::unique_ptr<Bands> bands_;
  std::thread sound_;
  std::unique_ptr<Worker<Framing::Shown>> encoder_;
};

}  // namespace host
