// A composed picture as the video encoder takes it: planar YUV 4:2:0 (BT.601, limited
// range), scaled by nearest neighbour. Doing it here, from the palette, spares the encoder
// a colour conversion per pixel on a single thread of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/picture.h"

namespace host {

// `width` x `height` (both even): the Y plane, then U and V at half size each way; each
// chroma sample is the mean of the four pixels it covers.
void picture_to_yuv420(const pc::Picture& p, int width, int height, std::vector<uint8_t>& out);

// Whether two pictures convert to the same YUV at every size.
bool converts_alike(const pc::Picture& a, const pc::Picture& b);

}  // namespace host
