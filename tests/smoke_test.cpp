/*
 * Checks that a default machine starts with interrupt 8 pointing into segment F000.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"

TEST(Smoke, PowersOn) {
  pc::Machine m(pc::MachineConfig{});
  EXPECT_EQ(m.vector(0x08).seg, 0xF000);
}
