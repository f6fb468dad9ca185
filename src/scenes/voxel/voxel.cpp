#include "scenes/voxel/voxel.h"

#include <cmath>

#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/fmath.h"
#include "machine/helpers.h"
#include "machine/keyscan.h"
#include "machine/restart.h"
#include "machine/seg.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/copper.h"
#include "scenes/voxel/landgen.h"
#include "scenes/voxel/voxrender.h"
#include "video/xgraf.h"

namespace vq {

uint16_t voypos2 = 0;
VQ_RESTARTS(voypos2);

namespace {
constexpr int32_t flight_from = timeline::kFlightBegin;
constexpr float start_zoom = 1.5873f;

uint8_t at(const uint8_t* map, uint8_t x, uint8_t y) {
  return map[y << 8 | x];
}
}  // namespace

void voxel() {
  randomize();
  zoomfac = start_zoom;
  setpalette(datafile::voxelpal.name);
  seg_C height(65536), color(65536), lookup(65536), sky(65536), randata(4096);
  uint16_t* profiles = reinterpret_cast<uint16_t*>(randata.ptr);
  ra1 = profiles;
  ra2 = profiles + 256;
  ra3 = profiles + 512;
  ra4 = profiles + 768;
  hseg = height.ptr;
  fseg = color.ptr;
  lseg = lookup.ptr;
  loadsky(sky.ptr);
  precalc(lookup.ptr, copper_32);
  makerand(ra1);
  makerand(ra2);
  makerand(ra3);
  makerand(ra4);
  for (int i = 0; i < 65536; ++i) {
    height.ptr[i] = 128;
    color.ptr[i] = uint8_t(59 + random(10));
  }
  seg_C page(65536);
  sseg = page.ptr;
  // A dark strip with a low wall in front of the camera while it waits.
  for (int i = 0; i < 1280; ++i) {
    color.ptr[i] = 0;
    height.ptr[i] = i < 1024 ? 128 : 138;
  }

  uint16_t screenseg = 0xA000;
  uint16_t xpos = 0, ypos = 0;
  int32_t dypos = 0;
  float dvin = 0, vin = 1.5707964f, alt = 0;
  int pixsize = relspeed >= 300 ? 1 : 2;
  const uint32_t estart = uint32_t(timer.readtimer());
  const int32_t sofar = timer.elapsed(musicstart, estart);
  const int32_t left = 201000 - sofar - 1100;
  const int sretn = random(100) > 20 ? -1 : 1;

  // The tables stay as precalc left them until the flight ends. The cast covers the whole
  // page again and compares its tables again for whoever casts next, however the scene ends.
  hold_tables(true);
  struct WholePage {
    ~WholePage() {
      reach = 128;
      hold_tables(false);
    }
  } whole_page;
  float pro = 0;
  do {
    const uint32_t now = uint32_t(timer.readtimer());
    // Entered after the slot's end: one frame, then the usual ending.
    pro = left > 0 ? float(timer.elapsed(estart, now)) / float(left) : 1.0f;
    if (pro > 0.9f) {
      const float zfac = 1 + (pro - 0.9f) * 150;
      zoomfac = start_zoom * zfac * zfac;
    }
    if (pressed[kF1]) pixsize = 1;
    if (pressed[kF2]) pixsize = 2;
    voypos = ypos >> 8;
    voxpos = xpos;
    if (pro > 0.8f) vin += (pro - 0.8f) * 4.6f * float(sretn);
    dvin += float(pressed[kRight] - pressed[kLeft]) * 0.007f;
    vin += dvin;
    if (dypos > 512) dypos = 512;
    if (timer.elapsed(musicstart, now) < flight_from) dypos = 0;

    const uint8_t test1 = uint8_t(xpos >> 8);
    const uint8_t testy = uint8_t(voypos + 30);
    const int hdiff =
        at(height.ptr, uint8_t(test1 + 15), testy) - at(height.ptr, uint8_t(test1 - 15), testy);
    if (dypos != 0) dvin += vq::cos(vin) * 0.01f;  // pull toward level
    dvin *= 0.975f;
    if (dypos != 0) dvin += float(-hdiff) * 0.00009f;  // roll away from the higher side
    if (dypos != 0) xpos = uint16_t(int32_t(xpos - 1000 * vq::cos(vin)));
    ypos = uint16_t(ypos + dypos);

    // The two rows just behind the camera are the farthest ones ahead in the ring.
    makestrip(height.ptr, int16_t(voypos2 + 254), pro);
    makestrip(height.ptr, int16_t(voypos2 + 255), pro);
    colorstrip(height.ptr, color.ptr, uint8_t(voypos2 + 252));
    colorstrip(height.ptr, color.ptr, uint8_t(voypos2 + 253));
    alt += float(pressed[kUp] - pressed[kDown]) * 2;
    voypos2 = uint16_t(voypos2 + dypos / 256);

    const uint8_t xx = uint8_t((xpos >> 8) + 4);
    int inall = at(height.ptr, xx, uint8_t(voypos2));
    int inall2 = at(height.ptr, xx, uint8_t(voypos2 + 20));
    if (pro > 0.8f) inall2 = int((pro - 0.8f) * 1270 + 128);
    inall = min(max(inall, inall2) - 110, 127);
    const float qq = (float(inall) > alt || dypos == 0) ? 3.0f : 20.0f;
    const float diff = (float(inall) - alt) / qq;
    alt += diff;
    if (diff < 0.5f && dypos == 0) dypos = 512;  // take off once the altitude has settled
    fit(0.0f, alt, 127.0f);
    alti = uint8_t(alt);

    // The zoom only grows: what it no longer reaches is never shown again.
    reach = visvox_reach(zoomfac);
    asmvox();
    interpolate();
    fixsky(page.ptr, sky.ptr, int8_t(uint8_t((int32_t(xpos) + 50000000) / 256)), 0);
    visvox(page.ptr, vin, screenseg, pixsize);
    yoffset((screenseg - 0xA000) / 5);
    screenseg = uint16_t(screenseg + 0x4B0);
    if (screenseg == 0xAE10) screenseg = 0xA000;
  } while (pro < 1);

  // The zoomed-in screen is mostly the colour under its centre: fade that one to black. The
  // pages rotate, so read the page on the screen, not page 0, which is a frame or two older.
  const uint16_t shown = screenseg == 0xA000 ? 0xA960 : uint16_t(screenseg - 0x4B0);
  const uint8_t col = getpixel(160, 100 + (shown - 0xA000) / 5);
  const uint8_t r = rgb[col * 3], g = rgb[col * 3 + 1], b = rgb[col * 3 + 2];
  for (int count = 0; count < 70; ++count) {
    const float fac = 1 - float(count) / 69;
    frame();
    setrgb(col, uint8_t(r * fac), uint8_t(g * fac), uint8_t(b * fac));
  }
}

}  // namespace vq
