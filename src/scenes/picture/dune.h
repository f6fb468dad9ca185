#pragma once

#include <cstdint>

#include "scenes/picture/dunemap.h"

namespace vq {

// The plasma relief, seventh scene: three fading phases ending 290,000 units after musicstart.
void dune();

namespace relief {

// Places the three layers for phase argument count and draws one frame.
void drawall(double count);
// One phase with its fades, until msek units after start (less the time already gone).
void gomorph(int32_t msek, int32_t start);

// The fade term of a frame `now` units into a phase of length msek; `k` is the previous
// frame's term, kept between the fades. Phases shorter than 5 units get 0.
int32_t fadeterm(int32_t now, int32_t msek, int32_t k);

}  // namespace relief
}  // namespace vq
