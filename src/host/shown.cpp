// The picture's forms for files and screens, apart from the PNG library: the web host uses
// them too.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/png.h"

namespace host {

// Turns a machine picture into three forms: palette indices with their palette, the scanlines as
// RGB, and an RGB enlargement in 4:3 shape. Here the pixels are cut, or padded with index 0, to
// exactly width times rows.
Indexed indexed(const pc::Picture& p) {
  Indexed img;
  img.width = p.width;
  img.height = p.rows;
  img.rgb.assign(p.rgb8.begin(), p.rgb8.end());
  img.pixels.assign(
      p.pixels.begin(),
      p.pixels.begin() + std::ptrdiff_t(std::min(p.pixels.size(), size_t(p.width) * p.rows)));
  img.pixels.resize(size_t(p.width) * p.rows, 0);
  return img;
}

Image as_scanlines(const pc::Picture& p) {
  Image img;
  img.width = p.width;
  img.height = p.lines;
  img.rgb = p.scanlines_rgb();
  return img;
}

// Finds the smallest 4:3 size at least 640 wide where each pixel becomes a whole block. For 320 by
// 200, factor 3 gives 800 by 600, but 800 is no multiple of 320; factor 6 gives 1600 by 1200, in
// blocks of 5 by 6.
void shown_size(int width, int rows, int& w, int& h) {
  for (int k = 1; k <= 12; ++k) {
    const int hh = rows * k;
    if ((4 * hh) % 3) continue;
    const int ww = 4 * hh / 3;
    if (ww % width == 0 && ww >= 640) {
      w = ww;
      h = hh;
      return;
    }
  }
  w = 640;  // no whole blocks fit: nearest neighbour
  h = 480;
}

Image as_shown(const pc::Picture& p) {
  Image img;
  shown_size(p.width, p.rows, img.width, img.height);
  img.rgb.assign(size_t(img.width) * img.height * 3, 0);
  for (int y = 0; y < img.height; ++y) {
    const int r = int(int64_t(y) * p.rows / img.height);
    for (int x = 0; x < img.width; ++x) {
      const int c = int(int64_t(x) * p.width / img.width);
      std::memcpy(&img.rgb[(size_t(y) * img.width + x) * 3],
                  &p.rgb8[p.pixels[size_t(r) * p.width + c] * 3], 3);
    }
  }
  return img;
}

}  // namespace host
