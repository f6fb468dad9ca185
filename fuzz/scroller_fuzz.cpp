// Arbitrary bytes as the scroller's tiles, font file and fire: font lines compiled into column
// records at a speed figure, and the fire and the tiled columns drawn through them.
#include <cstring>
#include <vector>

#include "fuzz_machine.h"
#include "machine/blockcopy.h"
#include "machine/driverstate.h"
#include "scenes/scroller/flame.h"
#include "scenes/scroller/layout.h"
#include "scenes/scroller/scrdraw.h"
#include "scenes/scroller/stripe.h"

using namespace vq::scroller;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vqfuzz::machine();
  vqfuzz::Bytes in(data, size);
  static const int16_t speeds[] = {50, 89, 90, 150, 151, 400};
  vq::relspeed = speeds[in.byte() % 6];
  // The blocks as the scene lays them out: flame cells, font and records; tiles and font.
  std::vector<uint8_t> flamme(65536, 0), tiles(65536, 0);
  in.take(tiles.data(), 14 * 256);
  // The font file: 420 rows of 19 bytes, of which bytes 1 to 15 are kept.
  for (int row = 0, at = kFontAt; row < 420; ++row)
    for (int b = 0; b < 19; ++b) {
      const uint8_t c = in.byte();
      if (b >= 1 && b <= 15) flamme[size_t(at)] = tiles[size_t(at)] = c, ++at;
    }
  in.take(flamme.data(), kFlameCells);
  uint8_t randtab[256];
  in.take(randtab, sizeof randtab);

  uint8_t* records = &flamme[kRecordsAt];
  std::vector<uint8_t> rle(35);
  uint16_t aa = in.u16();
  // A few font lines, as the text brings them: the stripe from the line before, the line's
  // column of tiles.
  for (int k = 0; k < 6; ++k) {
    const int line = in.u16() % 420;
    const int adr = line == 0 ? 15 : line * 15;
    compilemask(&flamme[size_t(kFontAt + adr - 12)], rle.data());
    for (int j = 80; j < 82; ++j) std::memcpy(records + kRecordLen * j, rle.data(), kRecordLen);
    vq::movef32(records);
    updateflame(flamme.data(), uint8_t(k & 1));
    seedflame(flamme.data(), randtab, uint8_t(17 * k), k % 3 != 0);
    const uint16_t base = uint16_t(aa + (k & 1) * kPage);
    drawflame(flamme.data(), base);
    drawcolumn(tiles.data(), &tiles[size_t(kFontAt + line * 15)], base);
    aa = uint16_t(aa + 2);
  }
  return 0;
}
