// One composed picture as the display shows it, and its forms for the trace and for files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

// One displayed picture: `rows` rows of `width` colour indices, shown on `lines` scan lines,
// with the DAC as 8-bit RGB at the moment of composition.
struct Picture {
  int width = 320;
  int rows = 200;
  int lines = 400;
  uint16_t start = 0;
  std::vector<uint8_t> pixels;      // rows * width
  std::array<uint8_t, 768> rgb8{};  // (v << 2) | (v >> 4)
  // A text mode: one row per scan line, the pixels the sixteen text colours, and those
  // colours the first 16 entries of rgb8 (the rest black).
  bool text = false;
  uint64_t hash() const;
  // One RGB pixel per emulated pixel, one row per scan line shown.
  std::vector<uint8_t> scanlines_rgb() const;
};

}  // namespace pc
