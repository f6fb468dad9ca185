// The font of the text screen: 8 x 16 cells, code page 437.
#pragma once

#include <cstdint>

namespace pc {

// Row r of character c is kTextFont[c][r]; bit 7 is the leftmost pixel.
extern const uint8_t kTextFont[256][16];

}  // namespace pc
