// Shared pieces of the eye scene's pictures: the lashes' coverage and the title's colour ramp.
#pragma once

#include <vector>

#include "mkdata/voxel/quantize.h"

namespace mkdata {

struct Lashes {
  std::vector<double> cover;  // size x size, 0..1
};

// Lashes along the two lid curves (pixel units about the picture centre, y down), on a grid
// of `size` squared samples, `ss` samples per pixel.
Lashes draw_lashes(int size, int ss, double (*upper)(double), double (*lower)(double),
                   double half_w);

// The title's 16 colours, dark rim to bright face: palette entries 1..16 of the eye scene.
std::vector<Rgb6> title_ramp();

}  // namespace mkdata
