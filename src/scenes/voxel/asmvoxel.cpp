#include "scenes/voxel/asmvoxel.h"

#include "scenes/voxel/copper.h"

namespace vq {

uint8_t* sseg = nullptr;
uint8_t* hseg = nullptr;
uint8_t* fseg = nullptr;
uint8_t* lseg = nullptr;
uint16_t voxpos = 0;
uint16_t voypos = 0;
uint8_t alti = 0;
uint8_t X = 0, Y = 0, TOP = 0, FRACTION = 0, FORRIGECOL = 0;
uint16_t TEMPAX = 0;

uint8_t LEAP[128] = {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
uint8_t* const leapright = LEAP;

namespace {

constexpr int near_steps = 31;  // steps 95..65 sample between two cells
constexpr int far_steps = 65;   // steps 64..0 take one cell

inline uint32_t load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint16_t cell(uint8_t x, uint8_t y) {
  return uint16_t(y << 8 | x);
}

// n new pixels from page index `at` upward; p is the colour of the step before (0: none),
// so a visible step that follows another one blends into it instead of leaving a seam.
inline void run(uint16_t at, int n, uint8_t colour, uint8_t p) {
  if (n == 1 || p == 0) {
    for (int i = 0; i < n; ++i) sseg[uint16_t(at + i)] = colour;
    return;
  }
  if (n == 2) {
    sseg[at] = uint8_t((p + colour) >> 1);
    sseg[uint16_t(at + 1)] = colour;
    return;
  }
  const int16_t diff = int8_t(uint8_t(colour - p));
  const int16_t inc = int16_t((diff * 256) / (n - 1));
  uint16_t acc = uint16_t(p << 8 | 0x80);
  sseg[at] = p;
  for (int i = 1; i < n; ++i) {
    acc = uint16_t(acc + inc);
    sseg[uint16_t(at + i)] = uint8_t(acc >> 8);
  }
}

// A step whose row is not above TOP is hidden and breaks the blend for the next one.
inline bool hidden(uint8_t top) {
  if (top > TOP) return false;
  FORRIGECOL = 0;
  return true;
}

// A visible step: the run up to its row, which becomes the column's top.
inline void draw(uint16_t slot, uint8_t top, uint8_t colour) {
  run(uint16_t(slot + TOP), top - TOP, colour, FORRIGECOL);
  TOP = top;
  FORRIGECOL = colour;
}

}  // namespace

void asmvox() {
  const uint8_t origx = uint8_t(voxpos >> 8);
  const uint8_t ofraction = uint8_t(voxpos);
  const uint8_t origy = uint8_t(voypos);
  const uint8_t* ray = copper;
  for (X = 128; X != 0; --X) {
    const int c = 128 - X;
    const uint16_t slot = uint16_t(c * 512);
    TOP = LEAP[c];
    FORRIGECOL = 0;
    for (int j = 0; j < near_steps; ++j, ray += 3) {
      Y = uint8_t(95 - j);
      const uint8_t* proj = lseg + Y * 256;
      FRACTION = uint8_t(ray[2] - ofraction);
      const uint8_t borrow = ray[2] < ofraction;
      const uint8_t x = uint8_t(ray[0] + origx + borrow);
      const uint8_t y = uint8_t(ray[1] + origy);
      const uint8_t x1 = uint8_t(x + 1);
      const unsigned f = FRACTION, g = 255 - FRACTION;
      const uint8_t l0 = proj[uint8_t(hseg[cell(x, y)] - alti)];
      const uint8_t l1 = proj[uint8_t(hseg[cell(x1, y)] - alti)];
      const uint8_t top = uint8_t((f * l0 + g * l1) >> 8);
      if (hidden(top)) continue;
      const uint8_t colour =
          uint8_t(((fseg[cell(x, y)] * f) >> 8) + ((fseg[cell(x1, y)] * g) >> 8));
      draw(slot, top, colour);
    }
    for (int j = 0; j < far_steps; ++j, ray += 3) {
      Y = uint8_t(far_steps - 1 - j);
      const uint8_t x = uint8_t(ray[0] + origx);
      const uint8_t y = uint8_t(ray[1] + origy);
      const uint8_t top = lseg[Y * 256 + uint8_t(hseg[cell(x, y)] - alti)];
      if (!hidden(top)) draw(slot, top, fseg[cell(x, y)]);
    }
    // A clean end above the column for the averaged slot; row 255 tells the sky where to start.
    for (int i = 0; i < 4; ++i) sseg[uint16_t(slot + TOP + i)] = 0;
    sseg[uint16_t(slot + 255)] = uint8_t(TOP - 2);
  }
}

void interpolate() {
  for (int g = 0; g < 64; ++g) {
    for (int c = 0; c < 128; ++c) {
      const uint8_t* a = sseg + c * 512 + g * 4;
      const uint8_t* b = sseg + ((c + 1) & 127) * 512 + g * 4;
      // Colours stay below 128, so the per-byte sums never carry into the next row.
      const uint32_t avg = ((load32(a) + load32(b)) & 0xFEFEFEFEu) >> 1;
      uint8_t* o = sseg + c * 512 + 256 + g * 4;
      for (int i = 0; i < 4; ++i) o[i] = uint8_t(avg >> (8 * i));
    }
  }
}

void asmsky(uint8_t* page, const uint8_t* sky, uint16_t base) {
  uint8_t prev = page[254 * 256 + 255];
  for (int k = 0; k < 128; ++k) {
    uint8_t* even = page + k * 512;
    uint8_t* odd = even + 256;
    const uint8_t s = even[255];
    const uint8_t m = s < prev ? s : prev;
    prev = s;
    for (int r = m; r < 256; ++r) {
      even[r] = sky[uint16_t(base + r)];
      odd[r] = sky[uint16_t(base + 256 + r)];
    }
    base = uint16_t(base + 512);
  }
  TEMPAX = base;
}

}  // namespace vq
