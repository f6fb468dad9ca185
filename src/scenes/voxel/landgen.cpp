#include "scenes/voxel/landgen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "machine/datafile.h"
#include "machine/fmath.h"
#include "machine/helpers.h"
#include "machine/restart.h"

namespace vq {

uint16_t* ra1 = nullptr;
uint16_t* ra2 = nullptr;
uint16_t* ra3 = nullptr;
uint16_t* ra4 = nullptr;
VQ_RESTARTS(ra1, ra2, ra3, ra4);

void makerand(uint16_t* ra) {
  ra[0] = ra[256] = 0x2000;
  recurse(ra, 0, 256);
}

void recurse(uint16_t* ra, uint16_t pos, uint16_t len) {
  const int32_t l = ra[pos], r = ra[pos + len];
  const int32_t maxr = int32_t(len) * 127;
  int32_t ny = (int32_t(rand()) * (2 * maxr + 1)) / 32768 - maxr;
  // The long stretches get four times the roughness: big hills, fine detail stays small.
  if (len >= 32) ny *= 4;
  int32_t her = (l + r + ny) >> 1;
  fit<int32_t>(0, her, 16383);
  const uint16_t plus = len / 2;
  ra[pos + plus] = uint16_t(her);
  if (plus != 1) {
    recurse(ra, pos, plus);
    recurse(ra, uint16_t(pos + plus), plus);
  }
}

void makestrip(uint8_t* ptr, int16_t no, float pro) {
  int minus = 384 - no;
  if (pro > 0.65f) minus = int((pro - 0.65f) * 250);
  fit(0, minus, 127);
  const float fno = float(no);
  const float f1 = float(vq::sin(double(fno / 23) + 2.5) + 1);
  const float f2 = float(vq::sin(double(fno / 21) + 1.5 + double(f1 / 3)) + 1);
  const float f3 = float(vq::sin(double(fno / 34) + 2.5) + 1);
  const float f4 = float(vq::sin(double(fno / 16) + 1.5 + double(f3 / 2)) + 1);
  const int pl1 = int(double(f1 * 4) + no / 2.0);
  const int pl2 = int(double(f2 * 8) - no / 1.5);
  const int pl3 = int(float(no / 4) + f3 * 7);
  const int pl4 = int(f4 * 3 - float(no / 3));
  // Each profile turned by its offset, so that the row is a plain sum of four arrays; the sea
  // cells then draw their random values in column order.
  const uint16_t* const profile[4] = {ra1, ra2, ra3, ra4};
  const int offset[4] = {pl1 & 255, pl2 & 255, pl3 & 255, pl4 & 255};
  uint16_t turned[4][256];
  for (int k = 0; k < 4; ++k) {
    const int o = offset[k];
    std::memcpy(turned[k], profile[k] + o, size_t(256 - o) * 2);
    std::memcpy(turned[k] + 256 - o, profile[k], size_t(o) * 2);
  }
  int16_t v[256];
  for (int count = 0; count < 256; ++count) {
    const uint16_t sum =
        uint16_t(turned[0][count] + turned[1][count] + turned[2][count] + turned[3][count]);
    v[count] = int16_t((sum >> 9) - minus);
  }
  uint8_t* row = ptr + (no & 255) * 256;
  for (int count = 0; count < 256; ++count)
    row[count] = uint8_t(128 + (v[count] < 0 ? random(2) : v[count]));  // the sea shimmers
}

void colorstrip(const uint8_t* height, uint8_t* color, uint8_t stripe) {
  // The row with two columns more at each end, so that the slope needs no wrapping index.
  const uint8_t* h = height + stripe * 256;
  uint8_t ext[260];
  ext[0] = h[254];
  ext[1] = h[255];
  std::memcpy(ext + 2, h, 256);
  ext[258] = h[0];
  ext[259] = h[1];
  uint8_t* c = color + stripe * 256;
  for (int x = 0; x < 256; ++x) {
    const int16_t diff = int16_t(3 * ext[x + 4] - 2 * ext[x + 2] - ext[x] + 64);
    c[x] = uint8_t(std::min<int16_t>(std::max<int16_t>(diff, 2), 127));
  }
}

void loadsky(uint8_t* sky) {
  readdata(datafile::sky, sky);
}

}  // namespace vq
