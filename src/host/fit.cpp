#include "host/fit.h"

#include <algorithm>

namespace host {

Rect fit_picture(int win_w, int win_h, int width) {
  int w = std::min(win_w, win_h * 4 / 3);
  if (width > 0 && w >= width && 4 * (w - w % width) >= 3 * w) w -= w % width;
  w -= w % 4;  // a whole 4:3: the height is a whole number of lines
  const int h = w * 3 / 4;
  return Rect{(win_w - w) / 2, (win_h - h) / 2, w, h};
}

}  // namespace host
