// The flame scroller: the greeting in tiled letters moved by the display start, with a fire
// seen through compiled masks of the letters; paced by the vertical retrace alone.
#pragma once

namespace vq {

void flamscrl();

}  // namespace vq
