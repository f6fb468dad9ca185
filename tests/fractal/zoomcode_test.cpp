// The zoom's level code: the bit reader and every delta code on hand-made bits, the doubled
// centre, and the generator's encoder against the program's reader.
#include "scenes/fractal/zoomcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mkdata/fractal/zoomchoose.h"
#include "mkdata/fractal/zoomcodec.h"

namespace {

// Bits written as '0'/'1' characters, most significant bit of each byte first; anything
// else is a separator. Padded to whole bytes with 0s.
std::vector<uint8_t> bits(const std::string& s) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : s) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= uint8_t(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

// A 256-byte-row plane as the scene holds it.
std::vector<uint8_t> plane(uint8_t fill = 0) {
  return std::vector<uint8_t>(0xC000, fill);
}

// Decodes block 0 of `chunk` (with its spare bytes) into `p`; returns the bytes it took.
long block0(std::vector<uint8_t> chunk, std::vector<uint8_t>& p) {
  const uint32_t len = uint32_t(chunk.size());
  chunk.resize(len + vq::chunk_spare, 0);
  vq::finemask(chunk.data(), p.data(), 0, len);
  return vq::datas - chunk.data();
}

TEST(ZoomCode, TheReaderStepsBitByBitAndStaysOnTheLastByte) {
  // Two bytes of bits, then 0s; the reader moves on a byte as each is used up, but not past
  // the last one it has.
  static const uint8_t storage[3] = {0xA5, 0x3C, 0xFF};
  const std::string want =
      "10100101"
      "00111100"
      "00000000"
      "0000";
  vq::datas = storage;
  vq::dataleft = 2;
  vq::datamask = 0x80;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(vq::popbit() != 0, want[i] == '1') << "bit " << i;
    const size_t used = i + 1;
    EXPECT_EQ(vq::datamask, 0x80 >> (used % 8)) << "bit " << i;
    EXPECT_EQ(vq::datas, storage + std::min<size_t>(used / 8, 1)) << "bit " << i;
    EXPECT_EQ(vq::dataleft, uint32_t(2 - std::min<size_t>(used / 8, 2))) << "bit " << i;
  }
}

TEST(ZoomCode, EveryDeltaCodeOnHandMadeBits) {
  // Flags down to the single pixel at (0, 0): quarter 0 at sides 32, 16, 8, 4 and 2, depth
  // first; after the code the other quarters' flags, 0, back up the tree.
  const std::string path = "11111";
  struct Case {
    const char* code;
    uint8_t before, after;
    int bits;  // of the code itself
  };
  const Case cases[] = {
      {"11", 0x40, 0x41, 2},
      {"10", 0x40, 0x3F, 2},
      {"01 000", 0x40, 0x42, 5},
      {"01 111", 0x40, 0x49, 5},
      {"00 100", 0x40, 0x38, 5},
      {"00 011", 0x40, 0x3D, 5},  // m = 6 (LSB first): -3
      {"00 111", 0x40, 0x3E, 5},
      {"00000 10000000", 0x40, 0x41, 13},
      {"00000 00000001", 0x40, 0xC0, 13},
      {"00000 00000000", 0x40, 0x40, 13},  // the escape with d = 0 changes nothing
      {"11", 0xFF, 0x00, 2},
      {"10", 0x00, 0xFF, 2},  // deltas wrap
  };
  for (const Case& c : cases) {
    // The rest of the block: the other three pixels of the 2 x 2 and every other quarter 0.
    const std::string code = path + c.code + "000 000 000 000 000";
    auto p = plane(0x40);
    p[0] = c.before;
    const long used = block0(bits(code), p);
    EXPECT_EQ(p[0], c.after) << c.code;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (x || y) {
          ASSERT_EQ(p[y * 256 + x], 0x40) << c.code;
        }
    // Bit count: 5 flags, the code, 15 flags; rounded up to the byte.
    EXPECT_EQ(used, (5 + c.bits + 15 + 7) / 8) << c.code;
    EXPECT_EQ(vq::datamask, 0x80);
  }
}

TEST(ZoomCode, BlocksStartOnBytesAndUnchangedBlocksTakeOne) {
  // Block 0 unchanged (one byte), block 1 sets its last pixel (+1), block 2 unchanged.
  const std::string last = "0001 0001 0001 0001 0001 11";
  auto chunk = bits("0000 1111  " + last + " 00  0000 1010");
  ASSERT_EQ(chunk.size(), 5u);
  chunk.resize(chunk.size() + vq::chunk_spare, 0);
  auto p = plane();
  vq::finemask(chunk.data(), p.data(), 0, 5);
  EXPECT_EQ(vq::datas, chunk.data() + 1);  // the rest of the byte is skipped
  vq::finemask(chunk.data(), p.data(), 1, 5);
  EXPECT_EQ(vq::datas, chunk.data() + 4);
  EXPECT_EQ(p[31 * 256 + 63], 1);  // block 1 lies at x 32..63, y 0..31
  vq::finemask(chunk.data(), p.data(), 2, 5);
  EXPECT_EQ(vq::datas, chunk.data() + 5);
  int changed = 0;
  for (uint8_t b : p) changed += b != 0;
  EXPECT_EQ(changed, 1);
}

TEST(ZoomCode, ACorruptChunkReadsNothingPastItsStorage) {
  // All ones: every flag set, every pixel the +1 code: it would run on for many bytes.
  std::vector<uint8_t> storage(10 + vq::chunk_spare, 0xFF);
  auto p = plane();
  for (int no = 0; no < 36; ++no) vq::finemask(storage.data(), p.data(), no, 10);
  EXPECT_LE(vq::datas, storage.data() + storage.size() - 1);
  EXPECT_EQ(vq::dataleft, 0u);
  EXPECT_EQ(vq::popbit(), 0);
  // Only the first block got any deltas before the bits ran out to 0: its 336 bits at 3 a
  // pixel (its flag and "+1") and a flag for each square above: 8 x 8 + 4 x 4 + 4 x 4 +
  // 2 x 2 pixels, the last two bits flags that find only 0s after them.
  int changed = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      if (x >= 32) {
        ASSERT_EQ(p[y * 256 + x], 0) << x << "," << y;
      }
      if (p[y * 256 + x]) {
        ASSERT_EQ(p[y * 256 + x], 1) << x << "," << y;
      }
      changed += p[y * 256 + x] != 0;
    }
  EXPECT_EQ(changed, 64 + 16 + 16 + 4);
}

TEST(ZoomCode, RoughsplitDoublesTheCentreStripByStrip) {
  std::mt19937 rng(3);
  auto from = plane(), to = plane(0xEE);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 192; ++x) from[y * 256 + x] = uint8_t(rng());
  for (int s = 0; s < 12; ++s) {
    vq::roughsplit(from.data(), to.data(), s);
    // Rows below this strip are still untouched.
    if (s < 11) {
      ASSERT_EQ(to[(16 * s + 16) * 256], 0xEE);
    }
  }
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x)
      ASSERT_EQ(to[y * 256 + x], from[(48 + y / 2) * 256 + 48 + x / 2]) << x << "," << y;
    for (int x = 192; x < 256; ++x) ASSERT_EQ(to[y * 256 + x], 0xEE);  // never written
  }
}

TEST(ZoomCode, EncoderAndReaderAgreeOnRandomLevels) {
  namespace z = mkdata::zoom;
  std::mt19937 rng(9);
  struct Case {
    double density;  // share of pixels with a delta
    int spread;      // deltas up to this size either way (128: any byte)
  };
  const Case cases[] = {{0.0, 1}, {0.01, 1}, {0.2, 9}, {0.5, 128}, {1.0, 128}, {1.0, 2}};
  for (const Case& c : cases) {
    z::Level held(192 * 192), truth(192 * 192);
    for (uint8_t& b : held) b = uint8_t(rng());
    std::uniform_real_distribution<double> u(0, 1);
    const z::Level predicted = z::doubled(held);
    for (int i = 0; i < 192 * 192; ++i) {
      int d = 0;
      if (u(rng) < c.density) d = int(rng() % (2 * c.spread + 1)) - c.spread;
      truth[i] = uint8_t(predicted[i] + d);
    }
    const z::Level delta = z::choose_deltas(predicted, truth, 0);
    std::vector<uint8_t> chunk = z::encode(delta);
    const uint32_t len = uint32_t(chunk.size());
    chunk.resize(len + vq::chunk_spare, 0);

    // The program's side: the held level in a plane, doubled, then the blocks in order.
    auto from = plane(), to = plane();
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 192; ++x) from[y * 256 + x] = held[y * 192 + x];
    for (int s = 0; s < 12; ++s) vq::roughsplit(from.data(), to.data(), s);
    for (int no = 0; no < 36; ++no) vq::finemask(chunk.data(), to.data(), no, len);
    EXPECT_EQ(vq::datas, chunk.data() + len) << c.density;  // exactly the chunk's bytes
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 192; ++x)
        ASSERT_EQ(to[y * 256 + x], truth[y * 192 + x]) << c.density << " at " << x << "," << y;
    if (c.density == 0.0) {
      EXPECT_EQ(len, 36u);  // one byte a block
    }
  }
}

}  // namespace
