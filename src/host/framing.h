// Which composed pictures a recording's frames show, and when: each picture at its own time
// (a picture that looks like the last one adds nothing), or at a constant frame rate, each
// frame the picture on screen at its moment.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "pc/picture.h"

namespace host {

class Framing {
 public:
  static constexpr int kTicks = 90000;  // a picture's time, per second, at its own time

  // `fps` 0: each picture at its own time, stamped in 1/kTicks s; else frames at that rate.
  explicit Framing(int fps) : fps_(fps) {}

  // Pictures shown from `pts` (in ticks or frames), `count` times at the constant rate.
  struct Shown {
    std::shared_ptr<const pc::Picture> picture;
    int64_t pts;
    int64_t count;
  };
  // The video begins at machine time `t_ns` (else at 0).
  void begin_at(uint64_t t_ns) { begin_ns_ = t_ns; }
  uint64_t begin_ns() const { return begin_ns_; }
  // A picture composed at machine time `t_ns`: what goes to the encoder now, if anything.
  std::optional<Shown> picture(const pc::Picture& p, uint64_t t_ns);
  // The video ends at `t_ns`: the frames still to show (none without a picture), and the
  // time the video ends at.
  std::optional<Shown> end(uint64_t t_ns, int64_t& end_pts);

 private:
  int64_t ticks(uint64_t t_ns) const;
  int64_t frames_until(uint64_t t_ns);

  int fps_;
  uint64_t begin_ns_ = 0;
  int64_t next_frame_ = 0, last_pts_ = -1;
  std::shared_ptr<const pc::Picture> last_;
};

}  // namespace host
