// The turning eye: a 256 x 256 picture turned and zoomed by visvox, with a title that unrolls.
#pragma once

#include <cstdint>

namespace vq {

void eye();
// The zoom for a progress 0..1: out from a close-up, the whole picture, back in.
float zoomf(float pro);
// The part of the 303 x 19 title (stored column by column) shown at progress pro, on the
// unchained video page at segment sseg, screen rows 220 to 238.
void drawtitle(uint16_t sseg, const uint8_t* ptr, float pro);

}  // namespace vq
