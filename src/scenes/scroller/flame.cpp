#include "scenes/scroller/flame.h"

namespace vq::scroller {

void updateflame(uint8_t* f, uint8_t dec_it) {
  // Ascending and in place: every cell read lies above the one written, not yet renewed.
  const uint8_t dec[4] = {dec_it, uint8_t(1 - dec_it), uint8_t(1 - dec_it), dec_it};
  for (int i = 0; i < 4080; ++i) {
    const uint8_t s = uint8_t(f[i + 39] + f[i + 40] + f[i + 41] + f[i + 80]);
    uint8_t v = s == 0 ? 0 : uint8_t(uint8_t(s - dec[i & 3]) >> 2);
    if (v > 64) v = 63;
    f[i] = v;
  }
}

void seedflame(uint8_t* f, const uint8_t* randtab, uint8_t frame_byte, bool fuel) {
  for (int x = 0; x <= 20; ++x) {
    const uint8_t v = fuel ? randtab[uint8_t(x + frame_byte)] : 0;
    f[4040 + 2 * x] = v;
    f[4041 + 2 * x] = v;
  }
}

}  // namespace vq::scroller
