// The relief's tables: gradients, shading and the height map.
#include "scenes/picture/dunemap.h"

#include "machine/datafile.h"
#include "machine/helpers.h"
#include "pc/pc.h"
#include "video/xgraf.h"

namespace vq::relief {

namespace {
constexpr int kMapRows = 400, kMapPitch = 512;
constexpr int kPictureW = 256, kPictureH = 200;  // a height picture: a quarter of the map
static_assert(kPictureW * kPictureH == datafile::plasma1.size);
static_assert(kPictureW * kPictureH == datafile::plasma2.size);
static_assert(sizeof rgb == datafile::dunepal.size);
}  // namespace

void setrgbdefault() {
  readdata(datafile::dunepal, rgb);
}

void setpal(int no) {
  pc::out8(0x3C8, 0);
  if (no == 0)
    for (int i = 0; i < 192; ++i) pc::out8(0x3C9, 0);
  frame();
  pc::out8(0x3C8, 64);
  for (int i = 0; i < 192; ++i) pc::out8(0x3C9, rgb[192 * (no + 1) + i]);
}

void fixlight(uint8_t* ptr) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // Rising to the right is lit, falling is in shade; higher ground a little brighter.
      int res = (a - b) + ((a + b) >> 3) + 128;
      fit(0, res, 255);
      if (a + b == 0) res -= 5;
      ptr[a * 256 + b] = uint8_t(res >> 2);
    }
}

void flip(uint8_t* data) {
  for (int i = 0; i < kMapRows * kMapPitch; ++i) data[i] = uint8_t(~data[i]);
}

void loadplasma(uint8_t* ptr, const char* filnavn, int sym) {
  datafile_C f(filnavn);
  for (int y = 0; y < kPictureH; ++y)
    for (int x = 0; x < kPictureW; ++x) {
      const uint8_t v = f.byte();
      if (sym == 0) {
        ptr[y * 512 + x] = v;
        ptr[y * 512 + 256 + x] = v;
        ptr[(y + 200) * 512 + x] = v;
        ptr[(y + 200) * 512 + 256 + x] = v;
      } else {
        ptr[y * 512 + x] = v;
        ptr[y * 512 + 511 - x] = v;
        ptr[(399 - y) * 512 + x] = v;
        ptr[(399 - y) * 512 + 511 - x] = v;
      }
    }
}

}  // namespace vq::relief
