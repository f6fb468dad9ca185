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

using u32x4 = uint32_t __attribute__((vector_size(16)));

// The same for four records side by side, each a position word under its step word; returns
// them with the new positions.
inline u32x4 advance4(uint8_t* rec) {
  u32x4 v;
  std::memcpy(&v, rec, sizeof v);
  v = (v & 0xFFFF0000u) | ((v + (v >> 16)) & 0xFFFFu);
  std::memcpy(rec, &v, sizeof v);
  return v;
}
}  // namespace

VQ_FRAME_CALL("vq_morph_step") void gomorph() {
  std::memset(mobuffer, 0, 51200);
  uint8_t* const xs = mo192;
  uint8_t* const ys = mo192 + kArea;
  uint8_t* const fs = mo192 + 2 * kArea;
  // One 16-bit offset walks all three areas, as the segments do; four records never straddle
  // its wrap. The picture is never one of the areas, so a point is plotted once its own
  // records have moved, still in point order.
  const uint32_t n = pixies ? pixies : 65536;
  uint16_t off = 0;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4, off = uint16_t(off + 16)) {
    const u32x4 x = advance4(xs + off), y = advance4(ys + off), f = advance4(fs + off);
    const u32x4 at = (y & 0xFF00u) | ((x >> 8) & 0xFFu);
    for (int l = 0; l < 4; ++l) mobuffer[at[l]] = uint8_t(f[l] >> 8);
  }
  for (; i < n; ++i, off = uint16_t(off + 4)) {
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
