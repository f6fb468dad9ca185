#include "scenes/scroller/flamscrl.h"

#include <cstring>

#include "machine/blockcopy.h"
#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/helpers.h"
#include "machine/seg.h"
#include "machine/tickint.h"
#include "music/midiout.h"
#include "pc/pc.h"
#include "scenes/scroller/flame.h"
#include "scenes/scroller/layout.h"
#include "scenes/scroller/scrdraw.h"
#include "scenes/scroller/stripe.h"
#include "video/xgraf.h"

namespace vq {

namespace {
using namespace scroller;

constexpr int kPalHeader = 32, kFontRows = 420, kFontRow = 19;
static_assert(kPalHeader + sizeof rgb == datafile::flamepal.size);
static_assert(kFontRows * kFontRow == datafile::font.size);

void loaddata(uint8_t* flamme, uint8_t* data) {
  readdata(datafile::tiles, data);
  {
    datafile_C r(datafile::flamepal);
    for (int i = 0; i < kPalHeader; ++i) r.byte();
    // Eight-bit colour values cut to the DAC's six bits.
    for (uint8_t& c : rgb) c = uint8_t(r.byte() >> 2);
  }
  datafile_C r(datafile::font);
  for (int row = 0, at = kFontAt; row < kFontRows; ++row) {
    for (int b = 0; b < kFontRow; ++b) {
      const uint8_t c = r.byte();
      // Only bytes 1 to 15 of each 19-byte row are kept, packed without gaps, so a letter of 15
      // lines takes 225 bytes. Both buffers get the font: flamme for the stripes, data for the
      // columns.
      if (b >= 1 && b <= 15) flamme[at] = data[at] = c, ++at;
    }
  }
}

void clearvideo() {
  mapmask(0x0F);
  frame();
  pc::vfill(0, 65536, 0);
}
// The frames of the scroll until the text has gone by. A call of its own: from the scene,
// which holds buffers to free, a page sends every call that may throw through its JavaScript.
[[gnu::noinline]] void scroll(const uint8_t* text, int size, const uint8_t* randtab,
                              uint8_t* flamme, const uint8_t* data, uint8_t* linja, uint8_t* rle) {
  uint8_t* records = flamme + kRecordsAt;
  constexpr int startframe = 10;
  int frames = 0, bokstavnr = 0, bokstavln = 0, maskpos = 0;
  // doit starts set, so the flame is updated on the even frames.
  uint8_t frame_byte = 0, doit = 1, dec_it = 0;
  uint16_t aa = 0, pb = 0;
  while (bokstavnr < size - 1) {
    ++frames;
    frame_byte = uint8_t(frame_byte + 17);
    pb ^= kPage;
    doit ^= 1;
    if (doit) {
      dec_it ^= 1;
      updateflame(flamme, dec_it);
      seedflame(flamme, randtab, frame_byte, frames > startframe && bokstavnr < size - 7);
    }
    const int blockpos = aa & 3;
    if (blockpos == 0) {
      bokstavln = (bokstavln + 1) % 15;
      if (bokstavln == 0) bokstavnr = (bokstavnr + 1) % size;
      bokstavln += (text[bokstavnr] - 64) * 15;
      maskpos = (maskpos + 1) % 15;
      int adr = (text[bokstavnr] - 64) * 225 + maskpos * 15;
      if (adr == 0) adr = 15;
      // The line before this one: its stripe lands under the column drawn two frames ago.
      for (int y = 0; y < kStripeCells; ++y) linja[y] = flamme[kFontAt + adr - 12 + y];
      compilemask(linja, rle);
    }
    std::memcpy(records + kRecordLen * 80, rle, kRecordLen);
    std::memcpy(records + kRecordLen * 81, rle, kRecordLen);
    movef32(records);

    // The song's own call, and no second one from the tick interrupt meanwhile.
    callmidi = 0;
    if (guson) smidigo();
    frame();
    callmidi = guson;

    drawflame(flamme, uint16_t(aa + pb));
    if (blockpos == 0) {
      const uint8_t* line = data + kFontAt + bokstavln * 15;
      drawcolumn(data, line, uint16_t(aa + pb));
      pb ^= kPage;
      drawcolumn(data, line, uint16_t(aa + pb));
      pb ^= kPage;
    }
    aa = uint16_t(aa + 2);
    xoffset(uint16_t(aa + pb));
  }
}
}  // namespace

void flamscrl() {
  uint8_t text[33] = " WELCOME TO THE VELVETQUARRY    ";
  uint8_t randtab[256];
  for (uint8_t& r : randtab) r = uint8_t(48 + 16 * random(2));

  seg_C flamme(65536), data(65536), linja(20);
  std::memset(flamme.ptr, 0, 65535);
  loaddata(flamme.ptr, data.ptr);
  clearvideo();
  setlogwidth(352);
  setpalette();

  seg_C rle(35);
  rle.ptr[0] = 0;
  uint8_t* records = flamme.ptr + kRecordsAt;
  for (int j = 0; j < kDrawn; ++j) std::memcpy(records + kRecordLen * j, rle.ptr, kRecordLen);

  const int size = int(std::strlen(reinterpret_cast<char*>(text)));
  for (int i = 0; i < size; ++i)
    if (text[i] == ' ') text[i] = 0x40;

  scroll(text, size, randtab, flamme.ptr, data.ptr, linja.ptr, rle.ptr);

  clearvideo();
  setlogwidth(320);
  xoffset(0);
}

}  // namespace vq
