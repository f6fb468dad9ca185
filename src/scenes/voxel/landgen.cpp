#include "scenes/voxel/landgen.h"

#include <cmath>

#include "machine/datafile.h"
#include "machine/fmath.h"
#include "machine/helpers.h"

namespace vq {

uint16_t* ra1 = nullptr;
uint16_t* ra2 = nullptr;
uint16_t* ra3 = nullptr;
uint16_t* ra4 = nullptr;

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
  uint8_t* row = ptr + (no & 255) * 256;
  for (int count = 0; count < 256; ++count) {
    const uint16_t sum = uint16_t(ra1[(pl1 + count) & 255] + ra2[(pl2 + count) & 255] +
                                  ra3[(pl3 + count) & 255] + ra4[(pl4 + count) & 255]);
    int v = (sum >> 9) - minus;
    if (v < 0) v = random(2);  // the sea shimmers
    row[count] = uint8_t(128 + v);
  }
}

void colorstrip(const uint8_t* height, uint8_t* color, uint8_t stripe) {
  const uint8_t* h = height + stripe * 256;
  uint8_t* c = color + stripe * 256;
  for (int x = 0; x < 256; ++x) {
    int diff = 3 * h[(x + 2) & 255] - 2 * h[x] - h[(x - 2) & 255] + 64;
    fit(2, diff, 127);
    c[x] = uint8_t(diff);
  }
}

void loadsky(uint8_t* sky) {
  readdata(datafile::sky, sky);
}

}  // namespace vq
