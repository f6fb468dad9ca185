#include "scenes/fractal/asmifs.h"

#include <cstring>

#include "machine/helpers.h"
#include "machine/restart.h"
#include "pc/pc.h"
#include "scenes/fractal/branch.h"

namespace vq::asmifs {

uint8_t* segptr = nullptr;
uint16_t ifsx = 0, ifsy = 0;
int16_t ifsdx = 0, ifsdy = 0;
uint16_t ifslen = 0;
uint8_t ifslev = 0;
uint16_t skheight = 0;
uint8_t* writepage32 = nullptr;
VQ_RESTARTS(segptr, ifsx, ifsy, ifsdx, ifsdy, ifslen, ifslev, skheight, writepage32);

void asmifs() {
  // ifsx and ifsy go by reference and come back moved, so set them again before an unrelated
  // branch.
  branch(segptr, ifsx, ifsy, ifsdx, ifsdy, ifslen, ifslev, skheight);
}

void blanker(uint16_t rows) noexcept {
  std::memset(writepage32, 0, size_t(rows) * 256);
}

void onestrip(const uint8_t* from, uint8_t* to) noexcept {
  // Sixteen bytes a move, inline: a page's C library copies eight at a time.
  for (int i = 0; i < 256; i += 16) std::memcpy(to + i, from + i, 16);
}

VQ_FRAME_CALL("vq_tree_show") void drawpage32(const uint8_t* plane) {
  pc::vwrite_rows(32, 320, plane, 256, 200);  // rows as four-byte moves, low byte first
}

}  // namespace vq::asmifs
