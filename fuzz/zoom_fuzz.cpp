// Arbitrary bytes as the zoom's row-range table, then as a chunk of its quadtree code: the
// chunk decoded into a level and frames drawn from it through the table. Planes and chunk
// storage are exactly their size, so a read past them is caught.
#include <cstring>
#include <vector>

#include "fuzz_machine.h"
#include "scenes/fractal/drawzoom.h"
#include "scenes/fractal/zoomcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vqfuzz::machine();
  vqfuzz::Bytes in(data, size);
  std::vector<uint8_t> table(vq::skr_used);
  in.take(table.data(), table.size());
  vq::loadtwist(table.data());
  const uint16_t frame = in.u16();

  // The rest is the chunk, followed by its spare bytes of 0 as the scene stores it.
  const uint32_t len = uint32_t(in.left());
  std::vector<uint8_t> chunk(len + vq::chunk_spare, 0);
  in.take(chunk.data(), len);
  std::vector<uint8_t> coarser(0xC000, 0), finer(0xC000, 0);
  for (int i = 0; i < 192 * 256; ++i) coarser[size_t(i)] = uint8_t(i % 256 < 192 ? i * 7 : 0);
  for (int s = 0; s < 12; ++s) vq::roughsplit(coarser.data(), finer.data(), s);
  for (int no = 0; no < 36; ++no) vq::finemask(chunk.data(), finer.data(), no, len);

  for (int n : {frame % 1584, 1583 - frame % 1584}) {
    vq::zoomvramptr = uint16_t(0xA000 + 0x4B0 * (n % 3));
    vq::drawzoom(coarser.data(), finer.data(), n);
  }
  return 0;
}
