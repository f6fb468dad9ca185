// The keyboard: a table of held keys kept by our own keyboard interrupt.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace vq {

extern uint8_t* pressed;  // 128 flags by scan code
extern pc::FarAddr oldkbdhandler;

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
