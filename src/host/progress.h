// The recording's progress bar on the terminal: one line, redrawn in place, that fills from
// the first song time recorded to the last and ends on a line of its own: full when the run
// came to its end, where it stopped when it was interrupted.
#pragma once

#include <cstdio>

namespace host {

class Progress {
 public:
  // The bar spans song seconds `from` to `to` and is written to `out`.
  Progress(double from, double to, std::FILE* out = stderr) : from_(from), to_(to), out_(out) {}
  // The song time reached: redrawn every half second of it.
  void update(double song_s);
  // Something else is about to be written on the terminal: the bar's line is ended first, and
  // the next update starts a new one.
  void break_line(double song_s);
  // The recording is over: the bar full, or as far as it got when the run was `interrupted`
  // (a run that ends by itself may end a hair short of the bar's end); its line ended.
  void end(double song_s, bool interrupted = false);

  static constexpr int kWidth = 40;

 private:
  void draw(double song_s, bool full);

  double from_, to_;
  std::FILE* out_;
  double last_ = -1;
  bool on_line_ = false;     // the cursor stands after a drawn bar
  bool ended_full_ = false;  // the last line written was a full bar
};

}  // namespace host
