// The held-key table kept by the program's keyboard interrupt.
#include <gtest/gtest.h>

#include <vector>

#include "machine/keyscan.h"
#include "support/fixture.h"

namespace {

// Feeds scan codes through type() and checks that the program's interrupt 9 handler tracks held
// keys in vq::pressed while the BIOS handler behind it still runs. The last test takes the handler
// down and builds it again, so it also pins what keyscan_destroy() must give back: the vector and
// one heap block.
class Keyboard : public vqtest::ProgramTest {};

TEST_F(Keyboard, TableFollowsMakeAndBreakCodes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t code, held;
  };
  // Bit 7 marks a release and the low seven bits pick the entry, so CBh clears 4Bh. The E0h prefix
  // gets no special treatment: it counts as a release of 60h, and grey keys share their entries
  // with the keypad.
  const Case cases[] = {
      {"press", {0x4B}, 0x4B, 1},
      {"press and release", {0x4B, 0xCB}, 0x4B, 0},
      {"typematic repeat keeps it held", {0x3B, 0x3B, 0x3B}, 0x3B, 1},
      {"grey arrow sets the keypad arrow's flag", {0xE0, 0x48}, 0x48, 1},
      {"grey press, keypad release", {0xE0, 0x50, 0xD0}, 0x50, 0},
      {"the prefix itself clears 60h", {0x60, 0xE0}, 0x60, 0},
  };
  for (const Case& c : cases) {
    std::fill(vq::pressed, vq::pressed + 128, 0);
    type(c.bytes);
    EXPECT_EQ(vq::pressed[c.code], c.held) << c.name;
  }
}

TEST_F(Keyboard, BiosStillSeesKeysButItsBufferStaysEmpty) {
  type({0x2A, 0x1E, 0x9E, 0x1F});                     // left shift held, then A and S
  EXPECT_EQ(pc::peekb(0x0000, 0x0417) & 0x02, 0x02);  // the chained BIOS handler ran
  EXPECT_EQ(pc::peek(0x0040, 0x001A), pc::peek(0x0040, 0x001C));
  EXPECT_EQ(m.pic_isr(), 0);
  EXPECT_EQ(vq::pressed[0x2A], 1);
  EXPECT_EQ(vq::pressed[0x1E], 0);
  EXPECT_EQ(vq::pressed[0x1F], 1);
}

TEST_F(Keyboard, StartUpAndEndTouchTheBiosBytesAndTheVector) {
  EXPECT_EQ(pc::peekb(0x0000, 0x0417) & 0x20, 0);  // Num Lock off
  EXPECT_EQ(pc::peekb(0x0000, 0x0500), 1);         // print screen ignored
  EXPECT_EQ(vq::oldkbdhandler, (pc::FarAddr{0xF000, 0xE987}));
  EXPECT_NE(m.vector(0x09), vq::oldkbdhandler);
  const size_t blocks = m.heap().blocks();
  vq::keyscan_destroy();
  EXPECT_EQ(m.vector(0x09), (pc::FarAddr{0xF000, 0xE987}));
  EXPECT_EQ(vq::pressed, nullptr);
  EXPECT_EQ(m.heap().blocks(), blocks - 1);
  vq::keyscan_construct();
}

}  // namespace
