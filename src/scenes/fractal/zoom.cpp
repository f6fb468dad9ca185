#include "scenes/fractal/zoom.h"

#include <cstring>

#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/restart.h"
#include "machine/seg.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "pc/pc.h"
#include "scenes/fractal/drawzoom.h"
#include "scenes/fractal/zoomcode.h"
#include "scenes/voxel/copper.h"
#include "video/vx.h"
#include "video/xgraf.h"

namespace vq {

uint8_t *frac1 = nullptr, *frac2 = nullptr, *frac3 = nullptr;
uint8_t* bitdata[zoom_chunks];
uint16_t datalengths[zoom_chunks];
uint16_t csdata = 0;
VQ_RESTARTS(frac1, frac2, frac3, bitdata, datalengths, csdata);

namespace {
constexpr uint32_t plane_bytes = 0xC000;
constexpr uint32_t copper_room = 36864;  // the ray table's bytes; the rest is fetch slack
constexpr int frames = 1564;
constexpr int32_t slot_begin = timeline::kZoomBegin, slot_end = timeline::kZoomEnd;
constexpr int level0_side = 192;
static_assert(skr_used == datafile::zoomrows.size);
// The row-range table as the file holds it, before loadtwist spreads it.
uint8_t rowtable[skr_used];
VQ_RESTARTS(rowtable);
static_assert(level0_side * level0_side == datafile::zoomlevel0.size);
uint8_t level0[level0_side * level0_side];  // as the file holds it
VQ_RESTARTS(level0);
static_assert(2 * zoom_chunks == datafile::zoomlengths.size);
}  // namespace

void loadchunks() {
  uint32_t total = 0;
  csdata = 0;
  datafile_C f(datafile::zoomchunks);
  for (int k = 0; k < zoom_chunks; ++k) {
    const uint32_t at = total, store = uint32_t(datalengths[k]) + chunk_spare;
    total += store;
    // The total only grows, so once a chunk misses copper all later ones do too. The chunks in
    // copper are therefore exactly those below csdata, which freechunks relies on.
    if (total < copper_room) {
      bitdata[k] = copper_32 + at;
      ++csdata;
    } else {
      bitdata[k] = static_cast<uint8_t*>(pc::farmalloc(store));
      if (!bitdata[k]) newhandler();
    }
    f.read(bitdata[k], datalengths[k]);
    // The spare bytes read as 0 bits, whatever the area held before.
    std::memset(bitdata[k] + datalengths[k], 0, chunk_spare);
  }
}

void freechunks() {
  // Chunks below csdata point into copper_32 and were never allocated, so they must not reach
  // farfree.
  for (int k = csdata; k < zoom_chunks; ++k)
    if (bitdata[k]) pc::farfree(bitdata[k]);
  for (uint8_t*& b : bitdata) b = nullptr;
}

namespace {
void waitfor(float when, int32_t& akkurat) {
  do akkurat = timer.elapsed(musicstart, uint32_t(timer.readtimer()));
  while (float(akkurat) < when);
}

// A page's drawn rows back to colour 0; the rows below them are never drawn.
void clearpage(uint16_t segment) {
  const uint16_t at = uint16_t((segment - 0xA000) * 16);
  vx.blockfill(at, uint16_t(at + 9599), 0);
}
}  // namespace

void setupzoompage() {
  vx.blockfill(0, 30000, 0);
  vx.blockfill(30000, 65535, 0);
  vx.setoffset(0);
}

void zoom() {
  csdata = 0;
  zoomvramptr = 0xA000;
  for (uint8_t*& b : bitdata) b = nullptr;
  pc::out16(0x3D4, 0x4309);  // each row four scan lines tall: 120 rows fill the screen
  seg_C plane1(plane_bytes), plane2(plane_bytes), plane3(plane_bytes);
  frac1 = plane1.ptr;
  frac2 = plane2.ptr;
  frac3 = plane3.ptr;
  readdata(datafile::zoomrows, rowtable);
  loadtwist(rowtable);
  setupzoompage();
  for (uint8_t* p : {frac1, frac2, frac3}) std::memset(p, 0, plane_bytes);
  setpalette(datafile::zoompal.name);
  {
    // Stored column by column; one read, then turned into rows.
    readdata(datafile::zoomlevel0, level0);
    for (int i = 0; i < level0_side * level0_side; ++i)
      frac1[(i % level0_side) * 256 + i / level0_side] = level0[i];
  }
  {
    uint8_t raw[2 * zoom_chunks];
    readdata(datafile::zoomlengths, raw);
    for (int k = 0; k < zoom_chunks; ++k)
      datalengths[k] = uint16_t(raw[2 * k] | raw[2 * k + 1] << 8);
  }
  loadchunks();
  for (int s = 0; s < 12; ++s) roughsplit(frac1, frac2, s);
  for (int no = 0; no < 36; ++no) finemask(bitdata[0], frac2, no, datalengths[0]);

  int fno = 0;
  float hitto = float(slot_begin);
  const float per = float(double(slot_end - slot_begin) / frames);
  int32_t akkurat = 0;
  bool done = false;
  for (int runde = 0; runde < zoom_chunks && !done; ++runde) {
    // The level built in the last cycle is never shown: it has no chunk.
    const int next = runde + 1;
    for (int tune = 0; tune < 48; ++tune) {
      ++fno;
      if (tune < 12)
        roughsplit(frac2, frac3, tune);
      else if (next < zoom_chunks)
        finemask(bitdata[next], frac3, tune - 12, datalengths[next]);
      const int n = 48 * runde + tune;
      if (n == 0) {
        vx.setoffset(uint16_t((zoomvramptr - 0xA000) * 16 + 0x4B00));
        drawzoom(frac1, frac2, 0);
        switchpage(0xA000, 0xA4B0, 0);
      } else {
        if (n == 1) waitfor(float(slot_begin), akkurat);
        drawzoom(frac1, frac2, n);
      }
      const uint16_t shown = zoomvramptr;
      vx.setoffset(uint16_t((shown - 0xA000) * 16));
      zoomvramptr = uint16_t(zoomvramptr + 0x4B0);
      if (zoomvramptr == 0xAE10) zoomvramptr = 0xA000;
      waitfor(hitto, akkurat);
      hitto = hitto + per;
      if (akkurat > slot_end) {
        modex(0);
        done = true;
        break;
      }
      if (fno == frames) {
        // The scene ends with its page on screen, the rows go back to two scan lines and the
        // next scene sets its colours before it draws: the picture would stand squashed and
        // recoloured until then.
        clearpage(shown);
        done = true;
        break;
      }
    }
    uint8_t* old = frac1;
    frac1 = frac2;
    frac2 = frac3;
    frac3 = old;
  }
  freechunks();
  pc::out16(0x3D4, 0x4109);
}

}  // namespace vq
