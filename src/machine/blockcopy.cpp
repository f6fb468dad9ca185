#include "machine/blockcopy.h"

#include <cstring>

#include "machine/helpers.h"
#include "machine/restart.h"

namespace vq {

uint8_t* farfrom = nullptr;
uint8_t* farto = nullptr;
VQ_RESTARTS(farfrom, farto);

namespace {
// Four bytes per step in ascending order, so an overlapping move downward is safe.
void copy_units(uint8_t* dst, const uint8_t* src, int units) {
  for (int i = 0; i < units; ++i) {
    uint8_t b[4];
    std::memcpy(b, src + 4 * i, 4);
    std::memcpy(dst + 4 * i, b, 4);
  }
}
}  // namespace

void farmove() {
  copy_units(farto, farfrom, 16000);
}
void farmove320() {
  copy_units(farto, farfrom, 80);
}
VQ_FRAME_CALL("vq_movef32") void movef32(uint8_t* p) {
  copy_units(p, p + 62, 620);
}

}  // namespace vq
