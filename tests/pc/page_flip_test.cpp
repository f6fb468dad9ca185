// A new display start after a newly drawn page waits until the previous page was shown, so a
// fast host never draws pages the screen skips.
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

class PageFlip : public vqtest::MachineTest {
 protected:
  void SetUp() override {
    pc::set_mode(0x13);
    vq::modex(1);
  }
  void start(uint16_t a) {
    pc::out8(0x3D4, 0x0D);
    pc::out8(0x3D5, uint8_t(a & 0xFF));
    pc::out8(0x3D4, 0x0C);
    pc::out8(0x3D5, uint8_t(a >> 8));
  }
};

TEST_F(PageFlip, SecondDrawnPageWaitsForTheRetraceThatShowsTheFirst) {
  vq::frame();
  pc::vwrite(19200, 1);
  start(19200);
  const uint64_t frames = m.frames_composed();
  pc::vwrite(38400, 2);  // the next page drawn before page 1 was ever shown
  start(38400);
  EXPECT_EQ(m.frames_composed(), frames + 1);
  EXPECT_EQ(m.vga().latched_start(), 19200);
  EXPECT_EQ(m.vga().crtc_start(), 38400);
}

TEST_F(PageFlip, NothingDrawnOrAlreadyShownNeverWaits) {
  vq::frame();
  const uint64_t frames = m.frames_composed();
  start(19200);  // nothing drawn since the last start: both writes at once
  start(100);
  EXPECT_EQ(m.frames_composed(), frames);
  vq::frame();  // shown
  pc::vwrite(0, 3);
  start(0);
  EXPECT_EQ(m.frames_composed(), frames + 1);
}

}  // namespace
