// Far memory blocks, the numeric helpers, random numbers and the block copies.
#include "machine/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/blockcopy.h"
#include "machine/seg.h"
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

// A byte that differs anywhere (in a word or in the tail past the last one) is seen.
TEST(SameBytes, SeesEveryDifferingByte) {
  // The lengths cover nothing at all, a tail alone, exactly 8 bytes, 8 and a tail of one, and
  // longer runs with and without a tail. Empty blocks count as equal.
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 64u, 67u}) {
    std::vector<uint8_t> a(n), b(n);
    for (size_t i = 0; i < n; ++i) a[i] = b[i] = uint8_t(i * 37 + 1);
    EXPECT_TRUE(vq::same_bytes_wide(a.data(), b.data(), n)) << n;
    for (size_t i = 0; i < n; ++i)
      for (uint8_t flip : {0x01, 0x80}) {
        // The lowest and the highest bit are flipped in turn; the same XOR afterwards makes the
        // blocks equal again for the next position.
        b[i] ^= flip;
        EXPECT_FALSE(vq::same_bytes_wide(a.data(), b.data(), n)) << n << " at " << i;
        EXPECT_FALSE(vq::same_bytes(a.data(), b.data(), n)) << n << " at " << i;
        b[i] ^= flip;
      }
  }
}

class SegBlock : public vqtest::ProgramTest {};

TEST_F(SegBlock, UsableStartIsAParagraphInsideTheBlock) {
  for (int32_t len : {1, 4000, 65536, 204800}) {
    // The count taken before the inner scope shows that the constructor adds one heap block and
    // the destructor gives it back.
    const size_t blocks = m.heap().blocks();
    {
      vq::seg_C s(len);
      EXPECT_EQ(s.seglen, len + 16);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(s.ptr) % 16, 0u) << len;
      // The usable start lies 12 bytes into a block of len + 16, which leaves 4 spare bytes after
      // the last usable one.
      EXPECT_EQ(s.ptr - s.ptr2, 12) << len;
      EXPECT_LE(s.ptr + len, s.ptr2 + s.seglen) << len;
      // Every offset is inside the block (the sanitizer build checks the writes).
      for (int32_t i = 0; i < len; ++i) s.ptr[i] = uint8_t(i);
      EXPECT_EQ(s.ptr[len - 1], uint8_t(len - 1));
      EXPECT_EQ(m.heap().blocks(), blocks + 1);
    }
    EXPECT_EQ(m.heap().blocks(), blocks) << len;
  }
}

class SmallMemory : public vqtest::ProgramTest {
 protected:
  // Static because it runs as an argument to the base constructor, before the fixture itself is
  // built.
  static pc::MachineConfig small() {
    pc::MachineConfig c = vqtest::virtual_config();
    c.memory_kb = 64;
    return c;
  }
  SmallMemory() : vqtest::ProgramTest(small()) {}
};

TEST_F(SmallMemory, ABlockBeyondTheBudgetEndsTheProgram) {
  std::string text;
  m.on_text = [&](std::string_view s) { text += s; };
  // A graphics mode is set first, so that finding text mode afterwards proves the exit path
  // switched back.
  vq::modex(0);
  int status = -1;
  try {
    // 100,000 bytes cannot come out of 64 KB (65,536), so the constructor throws and the block
    // never exists.
    vq::seg_C big(100000);
  } catch (const pc::ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text,
            "Sorry - you'll need some 620Kb of conventional memory in order to run\nVELVETQUARRY. "
            "Try removing unneccesary device drivers, and/or loading them\ninto high memory.\n\n");
  EXPECT_EQ(pc::peekb(0x0040, 0x0049), 0x03);  // back in text mode
  EXPECT_EQ(m.pit_divisor(), 65536u);          // the tick source is stopped on the way out
  EXPECT_EQ(m.vector(0x08), (pc::FarAddr{0xF000, 0xFEA5}));
}

TEST(Helpers, MaxMinFit) {
  EXPECT_EQ(vq::max(3, 7), 7);
  EXPECT_EQ(vq::min(3, 7), 3);
  EXPECT_EQ(vq::abs(-5), 5);
  // Equal values give the second argument.
  const double pz = 0.0, nz = -0.0;
  // The two zeros compare equal, so only the sign bit tells which argument came back.
  EXPECT_TRUE(std::signbit(vq::max(pz, nz)));
  EXPECT_FALSE(std::signbit(vq::max(nz, pz)));
  EXPECT_TRUE(std::signbit(vq::min(float(pz), float(nz))));
  struct Case {
    int lo, v, hi, expect;
  };
  // The last case has its bounds crossed: 5 lies below 10 and above 3, and the upper bound wins.
  const Case cases[] = {{0, -4, 255, 0}, {0, 300, 255, 255}, {0, 17, 255, 17}, {10, 5, 3, 3}};
  for (const Case& c : cases) {
    int v = c.v;
    vq::fit(c.lo, v, c.hi);
    EXPECT_EQ(v, c.expect) << c.lo << " " << c.v << " " << c.hi;
  }
  float f = 2.5f;
  vq::fit(0.0f, f, 1.0f);
  EXPECT_EQ(f, 1.0f);
}

TEST(Helpers, RandomStaysInRangeAndRepeats) {
  vq::srand(1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(vq::random(1), 0);
  vq::srand(1);
  std::vector<int> a;
  for (int i = 0; i < 1000; ++i) {
    a.push_back(vq::random(320));
    ASSERT_GE(a.back(), 0);
    ASSERT_LT(a.back(), 320);
  }
  vq::srand(1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(vq::random(320), a[size_t(i)]);
  // The whole range is reached: 0 and 319 both turn up.
  EXPECT_NE(std::find(a.begin(), a.end(), 0), a.end());
  // This holds for the sequence of seed 1: 1000 draws from 320 values can miss a given one, so
  // another seed or generator might fail here while still in range.
  EXPECT_NE(std::find(a.begin(), a.end(), 319), a.end());
}

TEST(BlockCopy, Movef32MovesRowsUpAndKeepsTheLast) {
  uint8_t buf[2480 + 62];
  // Bytes one row (62) apart differ by 62 * 13 mod 256 = 38, so a row left unmoved cannot pass for
  // a moved one.
  for (size_t i = 0; i < sizeof buf; ++i) buf[i] = uint8_t(i * 13 + 1);
  uint8_t before[sizeof buf];
  std::copy(std::begin(buf), std::end(buf), before);
  vq::movef32(buf);
  for (int i = 0; i < 2480; ++i) ASSERT_EQ(buf[i], before[i + 62]) << i;
  for (int i = 2480; i < 2542; ++i) ASSERT_EQ(buf[i], before[i]) << i;
  // The block is 40 rows and one more below; after the move row 39, at 39 * 62 = 2418, repeats the
  // row at 2480.
  for (int i = 0; i < 62; ++i) EXPECT_EQ(buf[2418 + i], buf[2480 + i]);
}

TEST(BlockCopy, FarmoveCopiesAPictureAndARow) {
  // The 4 extra bytes catch a copy that runs past the 64,000 of a picture.
  std::vector<uint8_t> src(64000), dst(64004, 0);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i ^ (i >> 8));
  // Both copies use these pointers without setting them again, so farmove320 must leave them at
  // the start.
  vq::farfrom = src.data();
  vq::farto = dst.data();
  vq::farmove320();
  EXPECT_TRUE(std::equal(src.begin(), src.begin() + 320, dst.begin()));
  // Source byte 320 is 65, so a copy of even one byte too many would show here.
  EXPECT_EQ(dst[320], 0);
  vq::farmove();
  EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
  EXPECT_EQ(dst[64000], 0);
}

}  // namespace
