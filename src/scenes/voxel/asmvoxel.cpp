#include "scenes/voxel/asmvoxel.h"

#include <cstring>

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
  uint32_t v;
  std::memcpy(&v, p, 4);  // little-endian, as the planes are
  return v;
}

inline uint16_t cell(uint8_t x, uint8_t y) {
  return uint16_t(y << 8 | x);
}

// One column's cast, in locals: the page's byte stores could otherwise be taken to change
// the globals, and each would be reloaded after every one of them.
struct Column {
  uint8_t* page;
  uint16_t slot;
  uint8_t top, prev;  // TOP and FORRIGECOL

  // n new pixels from page index `at` upward; p is the colour of the step before (0: none),
  // so a visible step that follows another one blends into it instead of leaving a seam.
  void run(uint16_t at, int n, uint8_t colour, uint8_t p) const {
    if (n == 1 || p == 0) {
      for (int i = 0; i < n; ++i) page[uint16_t(at + i)] = colour;
      return;
    }
    if (n == 2) {
      page[at] = uint8_t((p + colour) >> 1);
      page[uint16_t(at + 1)] = colour;
      return;
    }
    const int16_t diff = int8_t(uint8_t(colour - p));
    const int16_t inc = int16_t((diff * 256) / (n - 1));
    uint16_t acc = uint16_t(p << 8 | 0x80);
    page[at] = p;
    for (int i = 1; i < n; ++i) {
      acc = uint16_t(acc + inc);
      page[uint16_t(at + i)] = uint8_t(acc >> 8);
    }
  }
  // A step whose row is not above the top is hidden and breaks the blend for the next one.
  bool hidden(uint8_t row) {
    if (row > top) return false;
    prev = 0;
    return true;
  }
  // A visible step: the run up to its row, which becomes the column's top.
  void draw(uint8_t row, uint8_t colour) {
    run(uint16_t(slot + top), row - top, colour, prev);
    top = row;
    prev = colour;
  }
};

// The slot between two cast ones, four rows a word: colours stay below 128, so the per-byte
// sums never carry into the next row. The slots never overlap, so the compiler may take
// several words at once.
inline void average(uint8_t* __restrict out, const uint8_t* __restrict a,
                    const uint8_t* __restrict b) {
  for (int g = 0; g < 256; g += 4) {
    const uint32_t avg = ((load32(a + g) + load32(b + g)) & 0xFEFEFEFEu) >> 1;
    std::memcpy(out + g, &avg, 4);
  }
}

}  // namespace

void asmvox() {
  const uint8_t origx = uint8_t(voxpos >> 8);
  const uint8_t ofraction = uint8_t(voxpos);
  const uint8_t origy = uint8_t(voypos);
  const uint8_t alt = alti;
  uint8_t* const page = sseg;
  const uint8_t* const heights = hseg;
  const uint8_t* const colours = fseg;
  const uint8_t* const lookup = lseg;
  const uint8_t* ray = copper;
  Column col{page, 0, 0, 0};
  uint8_t fraction = FRACTION;
  for (int c = 0; c < 128; ++c) {
    col.slot = uint16_t(c * 512);
    col.top = LEAP[c];
    col.prev = 0;
    for (int j = 0; j < near_steps; ++j, ray += 3) {
      const uint8_t* proj = lookup + (95 - j) * 256;
      fraction = uint8_t(ray[2] - ofraction);
      const uint8_t borrow = ray[2] < ofraction;
      const uint8_t x = uint8_t(ray[0] + origx + borrow);
      const uint8_t y = uint8_t(ray[1] + origy);
      const uint8_t x1 = uint8_t(x + 1);
      const unsigned f = fraction, g = 255 - fraction;
      const uint8_t l0 = proj[uint8_t(heights[cell(x, y)] - alt)];
      const uint8_t l1 = proj[uint8_t(heights[cell(x1, y)] - alt)];
      const uint8_t top = uint8_t((f * l0 + g * l1) >> 8);
      if (col.hidden(top)) continue;
      const uint8_t colour =
          uint8_t(((colours[cell(x, y)] * f) >> 8) + ((colours[cell(x1, y)] * g) >> 8));
      col.draw(top, colour);
    }
    for (int j = 0; j < far_steps; ++j, ray += 3) {
      const uint8_t x = uint8_t(ray[0] + origx);
      const uint8_t y = uint8_t(ray[1] + origy);
      const uint8_t top = lookup[(far_steps - 1 - j) * 256 + uint8_t(heights[cell(x, y)] - alt)];
      if (!col.hidden(top)) col.draw(top, colours[cell(x, y)]);
    }
    // A clean end above the column for the averaged slot; row 255 tells the sky where to start.
    for (int i = 0; i < 4; ++i) page[uint16_t(col.slot + col.top + i)] = 0;
    page[uint16_t(col.slot + 255)] = uint8_t(col.top - 2);
  }
  // The scratch as the last cast leaves it.
  X = 0;
  Y = 0;
  TOP = col.top;
  FRACTION = fraction;
  FORRIGECOL = col.prev;
}

void interpolate() {
  for (int c = 0; c < 128; ++c)
    average(sseg + c * 512 + 256, sseg + c * 512, sseg + ((c + 1) & 127) * 512);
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
