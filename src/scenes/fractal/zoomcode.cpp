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

namespace {
// The reader's state in locals, so the bits of a block need no stores: the byte under the
// mask is held (0 once the storage is used up) and fetched when the mask comes round.
struct Bits {
  const uint8_t* at;
  uint32_t left;
  uint8_t mask, byte;

  static Bits load() { return {datas, dataleft, datamask, dataleft > 0 ? *datas : uint8_t(0)}; }
  void store() const {
    datas = at;
    dataleft = left;
    datamask = mask;
  }
  int pop() {
    const int bit = byte & mask;
    mask = uint8_t(mask >> 1);
    if (mask == 0) [[unlikely]] {
      mask = 0x80;
      if (left > 0) {
        --left;
        if (left > 0) ++at;
      }
      byte = left > 0 ? *at : 0;
    }
    return bit;
  }
  int field(int bits) {  // least significant bit first
    int v = 0;
    for (int i = 0; i < bits; ++i)
      if (pop()) v |= 1 << i;
    return v;
  }
  uint8_t delta() {
    if (pop()) return pop() ? 1 : 0xFF;
    if (pop()) return uint8_t(field(3) + 2);
    const int m = field(3);
    if (m) return uint8_t(m - 9);
    return uint8_t(field(8));
  }
};

template <int len>
void ctest(Bits& in, uint8_t* bmp, int x, int y) {
  constexpr int h = len / 2;
  for (int q = 0; q < 4; ++q) {
    if (!in.pop()) continue;
    const int qx = x + (q & 1) * h, qy = y + (q >> 1) * h;
    if constexpr (len > 2) {
      ctest<h>(in, bmp, qx, qy);
    } else {
      uint8_t& p = bmp[qy * 256 + qx];
      p = uint8_t(p + in.delta());
    }
  }
}

// The same for a side known only when it runs, as CTEST takes it.
void ctest(Bits& in, uint8_t* bmp, int x, int y, int len) {
  const int h = len / 2;
  for (int q = 0; q < 4; ++q) {
    if (!in.pop()) continue;
    const int qx = x + (q & 1) * h, qy = y + (q >> 1) * h;
    if (len > 2) {
      ctest(in, bmp, qx, qy, h);
    } else {
      uint8_t& p = bmp[qy * 256 + qx];
      p = uint8_t(p + in.delta());
    }
  }
}
}  // namespace

int popbit() {
  Bits in = Bits::load();
  const int bit = in.pop();
  in.store();
  return bit;
}

void CTEST(int x, int y, int len) {
  Bits in = Bits::load();
  ctest(in, globalbmp, x, y, len);
  in.store();
}

void finemask(const uint8_t* bits, uint8_t* bmp, int no, uint32_t len) {
  if (no == 0) {
    datas = bits;
    dataleft = len + chunk_spare;
  }
  globalbmp = bmp;
  datamask = 0x80;
  Bits in = Bits::load();
  ctest<32>(in, bmp, (no % 6) * 32, (no / 6) * 32);
  while (in.mask != 0x80) in.pop();
  in.store();
}

}  // namespace vq
