// What --stats says at the end of a run: the machine thread's share of a core, and on the
// real clock how late, by the host's clock, the pictures were composed against their
// scheduled time (a trace's `t` is that scheduled time and cannot show it).
#pragma once

#include <cstdint>
#include <string>

namespace host {

class Stats {
 public:
  // Machine thread, around the program's run.
  void machine_started();
  void machine_ended();
  // Machine thread: a picture due at machine time `due_ns` was composed at host clock
  // `host_ns` (as machine time); frames are `frame_ns` long.
  void picture(uint64_t due_ns, uint64_t host_ns, uint64_t frame_ns);
  // A picture on the virtual clock, where lateness means nothing.
  void picture() { ++pictures_; }

  // One line, without a newline; `song_s` is the song time reached (negative: none).
  std::string line(double song_s) const;

  uint64_t pictures() const { return pictures_; }
  uint64_t late_pictures() const { return late_; }
  double core_share() const { return wall_s_ > 0 ? cpu_s_ / wall_s_ : 0; }

 private:
  double cpu0_ = 0, wall0_ = 0, cpu_s_ = 0, wall_s_ = 0;
  uint64_t pictures_ = 0, timed_ = 0, late_ = 0, worst_ns_ = 0;
};

}  // namespace host
