// The keyboard: a table of held keys kept by our own keyboard interrupt.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace vq {

extern uint8_t* pressed;  // 128 flags by scan code
extern pc::FarAddr oldkbdhandler;

// The scan codes of the keys the scenes steer by. F1 to F10 follow each other (F10 is F1 + 9).
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;

class keyscan_C {
 public:
  keyscan_C();
  ~keyscan_C();
  keyscan_C(const keyscan_C&) = delete;
  keyscan_C& operator=(const keyscan_C&) = delete;
};

extern keyscan_C& keyscan;

void newkbdhandler(pc::Regs&);
void keyscan_construct();
void keyscan_destroy();

}  // namespace vq
