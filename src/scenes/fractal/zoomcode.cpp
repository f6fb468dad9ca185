#include "scenes/fractal/zoomcode.h"

#include "machine/restart.h"

namespace vq {

const uint8_t* datas = nullptr;
uint8_t datamask = 0x80;
uint32_t dataleft = 0;
uint8_t* globalbmp = nullptr;
VQ_RESTARTS(datas, datamask, dataleft, globalbmp);

void roughsplit(const uint8_t* from, uint8_t* to, int stripno) {
  for (int i = 0; i < 8; ++i) {
    const uint8_t* src = from + (48 + 8 * stripno + i) * 256 + 48;
    uint8_t* dst = to + (16 * stripno + 2 * i) * 256;
    for (int j = 0; j < 96; ++j) {
      const uint8_t c = src[j];
      dst[2 * j] = dst[2 * j + 1] = dst[256 + 2 * j] = dst[256 + 2 * j + 1] = c;
    }
  }
}

int popbit() {
  const int bit = dataleft > 0 ? *datas & datamask : 0;
  datamask = uint8_t(datamask >> 1);
  if (datamask == 0) {
    datamask = 0x80;
    if (dataleft > 0) {
      --dataleft;
      if (dataleft > 0) ++datas;
    }
  }
  return bit;
}

namespace {
int field(int bits) {  // least significant bit first
  int v = 0;
  for (int i = 0; i < bits; ++i)
    if (popbit()) v |= 1 << i;
  return v;
}

uint8_t delta() {
  if (popbit()) return popbit() ? 1 : 0xFF;
  if (popbit()) return uint8_t(field(3) + 2);
  const int m = field(3);
  if (m) return uint8_t(m - 9);
  return uint8_t(field(8));
}
}  // namespace

void CTEST(int x, int y, int len) {
  const int h = len / 2;
  for (int q = 0; q < 4; ++q) {
    if (!popbit()) continue;
    const int qx = x + (q & 1) * h, qy = y + (q >> 1) * h;
    if (len > 2) {
      CTEST(qx, qy, h);
    } else {
      uint8_t& p = globalbmp[qy * 256 + qx];
      p = uint8_t(p + delta());
    }
  }
}

void finemask(const uint8_t* bits, uint8_t* bmp, int no, uint32_t len) {
  if (no == 0) {
    datas = bits;
    dataleft = len + chunk_spare;
  }
  globalbmp = bmp;
  datamask = 0x80;
  CTEST((no % 6) * 32, (no / 6) * 32, 32);
  while (datamask != 0x80) popbit();
}

}  // namespace vq
