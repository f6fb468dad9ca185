// Where the composed picture goes in the window.
#pragma once

namespace host {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle in a `win_w` x `win_h` window, centred, narrowed to a whole
// multiple of the picture's `width` when that keeps at least three quarters of the width, so
// that every emulated pixel is equally wide; a picture the multiple would leave much smaller
// (the 640-wide text screen in a 960-wide window) fills the 4:3 instead. Whatever the mode's
// row count, the shape stays 4:3; rows are then as even as the height allows (320 x 200 in
// 720 lines: rows of 3 and 4 lines).
Rect fit_picture(int win_w, int win_h, int width);

}  // namespace host
