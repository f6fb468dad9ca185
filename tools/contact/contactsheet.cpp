// Lays pictures out as a contact sheet: thumbnails in rows, each with its song time in seconds.
// usage: contactsheet OUT.png COLUMNS WIDTH T:FILE.png...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png.h"

namespace {

// Digits and the point of the labels (song seconds), 3 x 5 pixels each, rows top to bottom.
const char* glyph(char c) {
  // Fifteen cells, row by row, with '1' for a lit one. Other characters come out blank but still
  // take up a place in the label.
  switch (c) {
    case '0':
      return "111101101101111";
    case '1':
      return "010110010010111";
    case '2':
      return "111001111100111";
    case '3':
      return "111001111001111";
    case '4':
      return "101101111001001";
    case '5':
      return "111100111001111";
    case '6':
      return "111100111101111";
    case '7':
      return "111001010010010";
    case '8':
      return "111101111101111";
    case '9':
      return "111101111001111";
    case '.':
      return "000000000000010";
    default:
      return "000000000000000";
  }
}

void label(host::Image& img, int x0, int y0, const std::string& text, int scale) {
  for (size_t k = 0; k < text.size(); ++k) {
    const char* g = glyph(text[k]);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c) {
        if (g[r * 3 + c] != '1') continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            // A character advances four cells, three for the glyph and one for spacing: at scale 2
            // the second starts 8 pixels to the right.
            const int x = x0 + int(k) * 4 * scale + c * scale + dx, y = y0 + r * scale + dy;
            // Without the x test a pixel past the right edge would land at the start of the next
            // row.
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            uint8_t* p = &img.rgb[(size_t(y) * img.width + x) * 3];
            p[0] = p[1] = p[2] = 235;
          }
      }
  }
}

}  // namespace

// Returns 2 for bad arguments and 1 for a picture that cannot be read or written. The sheet is
// written last, so a bad entry ends the run before OUT.png is touched.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: contactsheet OUT.png COLUMNS WIDTH T:FILE.png...\n");
    return 2;
  }
  // atoi gives 0 for text without a number, which the range check then refuses.
  const int columns = std::atoi(argv[2]), tw = std::atoi(argv[3]);
  if (columns < 1 || tw < 16 || tw > 4096) {
    std::fprintf(stderr, "contactsheet: COLUMNS must be at least 1 and WIDTH 16 to 4096\n");
    return 2;
  }
  // For a width of 160 this gives height 120, scale 2 and a label strip of 14: ten for the digits,
  // two above and two below.
  const int th = tw * 3 / 4, gap = 4, scale = tw >= 160 ? 2 : 1, lh = 5 * scale + 4;
  // Rounds up so that a partly filled last row gets space: 7 pictures in 3 columns need 3 rows.
  const int n = argc - 4, rows = (n + columns - 1) / columns;
  host::Image sheet;
  sheet.width = gap + columns * (tw + gap);
  sheet.height = gap + rows * (th + lh + gap);
  sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, 24);
  for (int i = 0; i < n; ++i) {
    const std::string arg = argv[4 + i];
    // The first colon splits the argument, so the file name may contain more of them.
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) {
      std::fprintf(stderr, "contactsheet: %s is not T:FILE.png\n", arg.c_str());
      return 2;
    }
    host::Image shot;
    if (!host::read_png(arg.substr(colon + 1), shot) || shot.width < 1 || shot.height < 1) {
      std::fprintf(stderr, "contactsheet: cannot read %s\n", arg.substr(colon + 1).c_str());
      return 1;
    }
    const int x0 = gap + (i % columns) * (tw + gap), y0 = gap + (i / columns) * (th + lh + gap);
    // Each thumbnail pixel averages the block of the shot it covers.
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        // A 320-pixel shot at width 100 gives column 1 the source columns 3 to 5. When the shot is
        // smaller than the thumbnail, both bounds can coincide; the max keeps one source pixel, so
        // cnt is not 0 in the division below.
        const int sx0 = x * shot.width / tw, sx1 = std::max(sx0 + 1, (x + 1) * shot.width / tw);
        const int sy0 = y * shot.height / th, sy1 = std::max(sy0 + 1, (y + 1) * shot.height / th);
        unsigned sum[3] = {0, 0, 0}, cnt = 0;
        for (int sy = sy0; sy < sy1; ++sy)
          for (int sx = sx0; sx < sx1; ++sx, ++cnt)
            for (int c = 0; c < 3; ++c) sum[c] += shot.rgb[(size_t(sy) * shot.width + sx) * 3 + c];
        uint8_t* p = &sheet.rgb[(size_t(y0 + y) * sheet.width + x0 + x) * 3];
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / cnt);
      }
    label(sheet, x0, y0 + th + 2, arg.substr(0, colon), scale);
  }
  if (!host::write_png(argv[1], sheet)) {
    std::fprintf(stderr, "contactsheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
