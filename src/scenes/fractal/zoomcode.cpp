#include "scenes/fractal/zoomcode.h"

#include <array>
#include <bit>
#include <cstring>

#include "machine/restart.h"

namespace vq {

const uint8_t* datas = nullptr;
uint8_t datamask = 0x80;
uint32_t dataleft = 0;
uint8_t* globalbmp = nullptr;
VQ_RESTARTS(datas, datamask, dataleft, globalbmp);

void roughsplit(const uint8_t* from, uint8_t* to, int stripno) {
  using u8x16 = uint8_t __attribute__((vector_size(16)));
  for (int i = 0; i < 8; ++i) {
    const uint8_t* src = from + (48 + 8 * stripno + i) * 256 + 48;
    uint8_t* dst = to + (16 * stripno + 2 * i) * 256;
    // Sixteen pixels at a time, each doubled across and down.
    for (int j = 0; j < 96; j += 16) {
      u8x16 c;
      std::memcpy(&c, src + j, sizeof c);
      const u8x16 lo =
          __builtin_shufflevector(c, c, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
      const u8x16 hi =
          __builtin_shufflevector(c, c, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
      for (uint8_t* row : {dst, dst + 256}) {
        std::memcpy(row + 2 * j, &lo, sizeof lo);
        std::memcpy(row + 2 * j + 16, &hi, sizeof hi);
      }
    }
  }
}

namespace {
// A pixel's flag and code from their first six bits: the bits they take and the delta (0
// for an unchanged pixel); 14 bits is the escape, whose delta is the next byte reversed.
struct Pixel {
  uint8_t bits, delta;
};
constexpr uint8_t reversed(uint32_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = uint8_t(r | ((b >> i & 1) << (7 - i)));
  return r;
}
constexpr auto kReversed = [] {
  std::array<uint8_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) t[b] = reversed(b);
  return t;
}();
constexpr auto kPixel = [] {
  std::array<Pixel, 64> t{};
  for (uint32_t top = 0; top < 64; ++top) {
    const int m = int(top & 1) << 2 | int(top & 2) | int(top >> 2 & 1);
    Pixel& e = t[top];
    if (!(top & 32))
      e = {1, 0};
    else if (top & 16)
      e = {3, uint8_t(top & 8 ? 1 : 0xFF)};
    else if (top & 8)
      e = {6, uint8_t(m + 2)};
    else
      e = m ? Pixel{6, uint8_t(m - 9)} : Pixel{14, 0};
  }
  return t;
}();

// The reader's state in locals, its next bits at the top of a 64-bit word filled eight
// bytes at a time where the storage has them (then a byte at a time, 0s past it), so a code
// is read with one look at its first 13 bits. The variables get back where single bits
// would have left them.
struct Bits {
  const uint8_t* start;  // the byte under the mask when loaded
  uint32_t have;         // bytes from there that hold bits
  uint32_t fetched = 0;  // bytes moved into buf
  int avail = 0;         // bits in buf
  uint64_t buf = 0;

  static Bits load() {
    Bits in{datas, dataleft};
    in.fill();
    in.take(std::countl_zero(datamask));  // the bits of the byte already read
    return in;
  }
  void store() const {
    const uint32_t used = fetched * 8 - uint32_t(avail), j = used / 8;
    datamask = uint8_t(0x80 >> (used % 8));
    if (j < have) {
      datas = start + j;
      dataleft = have - j;
    } else {
      // Used up: the reader stays on the last byte.
      datas = have > 0 ? start + have - 1 : start;
      dataleft = 0;
    }
  }
  void fill() {
    if (fetched + 8 <= have) {
      // Eight bytes at once, keeping the whole ones that fit: the bits below those are the
      // stream's own next bits, which the next fill lays over them again.
      uint64_t next;
      std::memcpy(&next, start + fetched, 8);
      if constexpr (std::endian::native == std::endian::little) next = __builtin_bswap64(next);
      buf |= next >> avail;
      fetched += uint32_t(63 - avail) >> 3;
      avail |= 56;
      return;
    }
    for (; avail <= 56; avail += 8, ++fetched)
      buf |= uint64_t(fetched < have ? start[fetched] : 0) << (56 - avail);
  }
  // The next k bits (k at most 57), the first read the highest.
  uint32_t take(int k) {
    if (k == 0) return 0;
    if (avail < k) fill();
    const uint32_t v = uint32_t(buf >> (64 - k));
    buf <<= k;
    avail -= k;
    return v;
  }
  int pop() { return int(take(1)); }
  void align() {
    const uint32_t used = fetched * 8 - uint32_t(avail);
    if (used % 8) take(int(8 - used % 8));
  }
  // Fields are least significant bit first.
  static int rev3(uint32_t b) { return int((b & 1) << 2 | (b & 2) | (b >> 2 & 1)); }
  // 1s (+1 or -1), 01fff (2..9), 00mmm (m - 9 for m 1..7), 00000 and 8 bits (any byte).
  uint8_t delta() {
    if (avail < 13) fill();
    const uint32_t top = uint32_t(buf >> 51);
    const int m = rev3(top >> 8 & 7);
    if (top >> 12) {
      take(2);
      return top >> 11 & 1 ? 1 : 0xFF;
    }
    if (top >> 11 & 1) {
      take(5);
      return uint8_t(m + 2);
    }
    if (m) {
      take(5);
      return uint8_t(m - 9);
    }
    take(13);
    return kReversed[top & 0xFF];
  }
  // A 2 x 2 square's four flags, each with its pixel's code: at most 4 x 14 bits, read
  // with a look-up per pixel and no branch, since flags and codes are all but random.
  void pixels(uint8_t* p) {
    if (avail < 56) fill();
    uint64_t b = buf;
    int used = 0;
    auto one = [&](uint8_t& to) {
      const Pixel e = kPixel[b >> 58];
      const uint8_t wide = kReversed[b >> 50 & 0xFF];
      to = uint8_t(to + (e.bits == 14 ? wide : e.delta));
      b <<= e.bits;
      used += e.bits;
    };
    one(p[0]);
    one(p[1]);
    one(p[256]);
    one(p[257]);
    buf = b;
    avail -= used;
  }
};

template <int len>
void ctest(Bits& in, uint8_t* bmp, int x, int y) {
  constexpr int h = len / 2;
  for (int q = 0; q < 4; ++q) {
    if (!in.pop()) continue;
    const int qx = x + (q & 1) * h, qy = y + (q >> 1) * h;
    if constexpr (len > 4) {
      ctest<h>(in, bmp, qx, qy);
    } else {
      in.pixels(bmp + qy * 256 + qx);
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
  in.align();
  in.store();
}

}  // namespace vq
