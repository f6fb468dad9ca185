#include "scenes/scroller/flame.h"

#include <cstring>

#include "machine/helpers.h"

namespace vq::scroller {

namespace {
using u8x16 = uint8_t __attribute__((vector_size(16)));

u8x16 load(const uint8_t* p) {
  u8x16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace

VQ_FRAME_CALL("vq_flame_update") void updateflame(uint8_t* f, uint8_t dec_it) {
  // Ascending and in place: every cell read lies above the one written, not yet renewed. So
  // sixteen cells at a time, all read before their stores: the nearest read is 39 cells on.
  const uint8_t a = dec_it, b = uint8_t(1 - dec_it);
  const u8x16 dec{a, b, b, a, a, b, b, a, a, b, b, a, a, b, b, a};
  static_assert(4080 % 16 == 0 && 39 >= 16);
  for (int i = 0; i < 4080; i += 16) {
    const u8x16 s = load(f + i + 39) + load(f + i + 40) + load(f + i + 41) + load(f + i + 80);
    u8x16 v = u8x16((s - dec) >> 2) & u8x16(s != 0);
    const u8x16 high = u8x16(v > 64);
    v = (v & ~high) | ((u8x16{} + 63) & high);
    std::memcpy(f + i, &v, sizeof v);
  }
}

VQ_FRAME_CALL("vq_flame_seed")
void seedflame(uint8_t* f, const uint8_t* randtab, uint8_t frame_byte, bool fuel) {
  for (int x = 0; x <= 20; ++x) {
    const uint8_t v = fuel ? randtab[uint8_t(x + frame_byte)] : 0;
    f[4040 + 2 * x] = v;
    f[4041 + 2 * x] = v;
  }
}

}  // namespace vq::scroller
