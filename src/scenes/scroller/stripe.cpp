#include "scenes/scroller/stripe.h"

#include "machine/driverstate.h"
#include "machine/helpers.h"
#include "scenes/scroller/layout.h"

namespace vq::scroller {

namespace {
constexpr int kCellScreen = 16 * kLine;      // one font cell of screen: 16 lines
constexpr int kCellFlame = 2 * 8 * kFlameW;  // eight flame rows, doubled

void put16(uint8_t* p, int v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t((v >> 8) & 0xFF);
}
}  // namespace

uint8_t striptype(uint8_t c) {
  if (c == '.') return 0x40;
  if (c == ' ') return 0x00;
  return 0xFF;
}

uint8_t tileof(uint8_t ch) {
  if (ch == '.') return 12;
  if (ch == ' ') return 13;
  uint8_t t = uint8_t(ch - 0x31);
  if (t >= 10) t = uint8_t(t - 7);
  return t;
}

VQ_FRAME_CALL("vq_stripe_compile") void compilemask(const uint8_t* stripe, uint8_t* res) {
  int runs = 0, e = 0, g = 0;
  for (int scan = 0; scan < kStripeCells; ++scan) {
    uint8_t t = striptype(stripe[scan]);
    if (relspeed < 90) t = 0xFF;
    if (t == 0xFF || (t == 0 && relspeed <= 150)) continue;
    // The record is full: the rest of the stripe keeps its tiles.
    if (runs == kMaxRuns) break;
    int len = 1;
    while (scan + len < kStripeCells && striptype(stripe[scan + len]) == t) ++len;
    const int screen = scan * kCellScreen + kCellScreen / 2;
    const int flame = scan * kCellFlame + kCellFlame / 2;
    uint8_t* r = res + 1 + 6 * runs;
    put16(r, screen - e);
    put16(r + 2, flame - g);
    r[4] = uint8_t(8 * len);
    r[5] = t;
    e = screen + len * kCellScreen;
    g = flame + len * kCellFlame;
    ++runs;
    // The cell that ended the run is not looked at.
    scan += len;
  }
  res[0] = uint8_t(runs);
}

}  // namespace vq::scroller
