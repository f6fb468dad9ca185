// The page-flip rule. A display start written while a newly drawn page is still waiting to
// be shown waits for the retrace that shows the waiting one. The emulated CPU charges nothing
// for the program's own computation, so without this a host far faster than the VGA would
// draw pages no screen ever shows, and scenes that move a step per frame would race.
//
// What counts: a write to the start address (CRTC 0Ch or 0Dh) that changes it, with video
// memory written since the previous such write. The second byte of one start address, with
// nothing drawn between the two, never waits; nor does a write from an interrupt handler.
#pragma once

#include <cstdint>

namespace pc {

class PageFlipRule {
 public:
  // A byte of video memory was written.
  void drawn(uint64_t bytes = 1) { drawn_ += bytes; }
  uint64_t drawn_bytes() const { return drawn_; }
  // CRTC register `index`, which holds `old`, is about to get `v`: true when the writer
  // must first wait until the display start now programmed has been shown.
  bool must_wait(uint8_t index, uint8_t old, uint8_t v, bool in_handler) {
    if ((index != 0x0C && index != 0x0D) || old == v) return false;
    const bool drawn = drawn_ != drawn_at_flip_;
    drawn_at_flip_ = drawn_;
    return drawn && !in_handler;
  }

 private:
  uint64_t drawn_ = 0, drawn_at_flip_ = 0;
};

}  // namespace pc
