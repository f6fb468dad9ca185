#include "scenes/picture/asmorph.h"

#include <cstring>

#include "machine/helpers.h"
#include "machine/restart.h"
#include "pc/pc.h"

namespace vq::asmorph {

uint8_t* mobuffer = nullptr;
uint8_t* mo192 = nullptr;
uint16_t pixies = 0;
VQ_RESTARTS(mobuffer, mo192, pixies);

namespace {
constexpr uint32_t kArea = 65536;

// Adds the step word to the position word of one record; returns the new whole part.
inline uint8_t advance(uint8_t* rec) {
  const uint16_t pos = uint16_t(rec[0] | rec[1] << 8);
  const uint16_t step = uint16_t(rec[2] | rec[3] << 8);
  const uint16_t next = uint16_t(pos + step);
  rec[0] = uint8_t(next);
  rec[1] = uint8_t(next >> 8);
  return uint8_t(next >> 8);
}
}  // namespace

VQ_FRAME_CALL("vq_morph_step") void gomorph() {
  std::memset(mobuffer, 0, 51200);
  uint8_t* const xs = mo192;
  uint8_t* const ys = mo192 + kArea;
  uint8_t* const fs = mo192 + 2 * kArea;
  // One 16-bit offset walks all three areas, as the segments do.
  uint16_t off = 0;
  for (uint32_t n = pixies ? pixies : 65536; n; --n, off = uint16_t(off + 4)) {
    const uint8_t x = advance(xs + off);
    const uint8_t y = advance(ys + off);
    const uint8_t f = advance(fs + off);
    mobuffer[y << 8 | x] = f;
  }
}

VQ_FRAME_CALL("vq_morph_show") void drawmorph() {
  pc::vwrite_rows(32, 320, mobuffer, 256, 200);  // rows as four-byte moves, low byte first
}

}  // namespace vq::asmorph
