// A risen landscape for the voxel benches: the real projection table and sky, map rows from
// the scene's own generator, and the caster's pointers set to them. Needs a machine attached
// (the tables are read through it).
#pragma once

#include <cstdint>
#include <vector>

#include "data.h"
#include "machine/helpers.h"
#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/copper.h"
#include "scenes/voxel/landgen.h"
#include "scenes/voxel/voxrender.h"

namespace vqbench {

struct RisenLand {
  std::vector<uint8_t> height, color, lookup, page, sky;
  std::vector<uint16_t> randata;
  RisenLand() : height(65536), color(65536), lookup(65536), page(65536), randata(1024) {}

  void rise(unsigned seed) {
    sky = read_data(vq::datafile::sky);
    vq::precalc(lookup.data(), vq::copper_32);
    vq::srand(seed);
    vq::ra1 = randata.data();
    vq::ra2 = vq::ra1 + 256;
    vq::ra3 = vq::ra1 + 512;
    vq::ra4 = vq::ra1 + 768;
    for (uint16_t* ra : {vq::ra1, vq::ra2, vq::ra3, vq::ra4}) vq::makerand(ra);
    for (int row = 0; row < 256; ++row) vq::makestrip(height.data(), int16_t(400 + row), 0.5f);
    for (int row = 0; row < 256; ++row) vq::colorstrip(height.data(), color.data(), uint8_t(row));
    vq::sseg = page.data();
    vq::hseg = height.data();
    vq::fseg = color.data();
    vq::lseg = lookup.data();
  }
};

}  // namespace vqbench
