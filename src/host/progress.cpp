/*
 * Redraws one terminal line with a carriage return: update() limits how often, while break_line()
 * and end() finish the line, guided by the flags draw() leaves behind.
 */
#include "host/progress.h"

#include <string>

namespace host {

void Progress::draw(double song_s, bool full) {
  int filled = kWidth;
  if (!full && to_ > from_) {
    // For a span of 100 to 200 s, 150 s gives 20 of 40 marks; clamping keeps size_t(filled) from
    // wrapping on earlier times.
    filled = int((song_s - from_) / (to_ - from_) * kWidth);
    filled = filled < 0 ? 0 : filled > kWidth ? kWidth : filled;
  }
  std::fprintf(out_, "\rrecording [%s%s] %6.1f s", std::string(size_t(filled), '#').c_str(),
               std::string(size_t(kWidth - filled), '.').c_str(), song_s);
  std::fflush(out_);
  on_line_ = true;
  ended_full_ = filled == kWidth;
}

void Progress::update(double song_s) {
  // A negative last_ forces the first draw, and song time running backwards redraws at once.
  if (last_ >= 0 && song_s - last_ < 0.5 && song_s >= last_) return;
  last_ = song_s;
  draw(song_s, false);
}

void Progress::break_line(double song_s) {
  if (!on_line_) return;
  draw(song_s, false);
  std::fputc('\n', out_);
  std::fflush(out_);
  on_line_ = false;
  last_ = song_s;
}

void Progress::end(double song_s, bool interrupted) {
  // A full bar already ended by the text that followed it is not drawn twice.
  if (!on_line_ && ended_full_) return;
  draw(song_s, !interrupted);
  std::fputc('\n', out_);
  std::fflush(out_);
  on_line_ = false;
}

}  // namespace host
