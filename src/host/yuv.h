// A composed picture as the video encoder takes it: planar YUV 4:2:0 (BT.601, limited
// range), scaled by nearest neighbour. Doing it here, from the palette, spares the encoder
// a colour conversion per pixel on a single thread of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/picture.h"

namespace host {

// Where the planes go: Y at `width` x `height`, U and V at half that each way, each row
// `stride` (Y) or `chroma_stride` bytes after the last.
struct YuvPlanes {
  uint8_t *y, *u, *v;
  int stride, chroma_stride;
};

// `width` x `height` (both even): each chroma sample is the mean of the four pixels it
// covers. Only the chroma rows from `first` to before `end` and their luma rows are written,
// so that parts of one picture can be converted side by side.
void picture_to_yuv420(const pc::Picture& p, int width, int height, const YuvPlanes& out, int first,
                       int end);
// The whole picture, the Y plane then U and V, packed.
void picture_to_yuv420(const pc::Picture& p, int width, int height, std::vector<uint8_t>& out);

// Whether two pictures convert to the same YUV at every size.
bool converts_alike(const pc::Picture& a, const pc::Picture& b);

}  // namespace host
