// PNG files of pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/picture.h"

namespace host {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// Each written whole or not at all (a file is replaced only once the new one is complete);
// false with errno set when it cannot be.
bool write_png(const std::string& path, const Image& img);
bool read_png(const std::string& path, Image& img);

// A picture as its colour indices and palette: one pixel per emulated pixel and row, the DAC
// as a 256-colour palette (a text mode: its 16 colours, the rest black). Pins what a scene draws,
// not how a screen scales it.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height
  std::vector<uint8_t> rgb;     // the palette, 3 bytes a colour
};
Indexed indexed(const pc::Picture& p);
bool write_indexed_png(const std::string& path, const Indexed& img);
bool read_indexed_png(const std::string& path, Indexed& img);

// The size of the picture as shown: 4:3, at least 640 wide, whole blocks when possible.
void shown_size(int width, int rows, int& w, int& h);
// The picture as the screen shows it: 4:3, each emulated pixel a whole block of pixels.
Image as_shown(const pc::Picture& p);
// One pixel per emulated pixel, one row per scan line shown.
Image as_scanlines(const pc::Picture& p);

}  // namespace host
