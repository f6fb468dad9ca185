/*
 * Drives the unchained VGA screen, remembering the last display start so that getpixel reads
 * relative to it, while writepixel and blockfill take plain video addresses.
 */
#include "video/vx.h"

#include "machine/restart.h"
#include "pc/pc.h"
#include "video/xgraf.h"

namespace vq {

vx_C vx;
VQ_RESTARTS(vx);

void vx_C::setoffset(uint16_t newoffset) {
  if (newoffset == offset) return;
  // With equal low bytes a single register write moves the start, 0x0000 to 0x4B00 for instance.
  if ((newoffset & 0xFF) == (offset & 0xFF)) {
    crtc(0x0C, uint8_t(newoffset >> 8));
  } else {
    pc::disable();
    crtc(0x0D, uint8_t(newoffset & 0xFF));
    crtc(0x0C, uint8_t(newoffset >> 8));
    pc::enable();
  }
  offset = newoffset;
}

void vx_C::frame() {
  vq::frame();
}

void vx_C::writepixel(uint16_t pos, uint8_t plane, uint8_t color) {
  mapmask(uint8_t(plane < 8 ? 1u << plane : 0u));
  pc::vwrite(pos, color);
}

uint8_t vx_C::getpixel(uint16_t x, uint16_t y) {
  // Read Map Select: x = 5 reads plane 1, byte 1 of the row.
  pc::out8(0x3CE, 4);
  pc::out8(0x3CF, uint8_t(x & 3));
  return pc::vread(uint16_t(offset + 80 * y + (x >> 2)));
}

void vx_C::setrgb(uint8_t color, uint8_t red, uint8_t green, uint8_t blue) {
  vq::setrgb(color, red, green, blue);
}

void vx_C::blockfill(uint16_t start, uint16_t end, uint8_t data) {
  mapmask(0x0F);
  // The end is inclusive: 0 to 79 fills 80 bytes.
  const uint16_t count = uint16_t(end - start + 1);
  pc::vfill(start, count, data);
  pc::out8(0x3CF, 0xFF);
}

}  // namespace vq
