/*
 * Draws numbers from one shared linear congruential state, so each draw moves the sequence on for
 * later callers.
 */
#include "machine/helpers.h"

#include "machine/restart.h"
#include "pc/pc.h"

namespace vq {

namespace {
uint32_t g_next = 1;
VQ_RESTARTS(g_next);
}  // namespace

int rand() {
  g_next = g_next * 1103515245u + 12345u;
  return int((g_next >> 16) & 0x7FFF);
}

void srand(unsigned seed) {
  g_next = seed;
}

int random(int num) {
  // A draw of 16384 with num 10 gives 163840 / 32768 = 5.
  return int32_t(uint32_t(rand()) * uint32_t(num)) / 32768;
}

void randomize() {
  srand(pc::time_of_day() & 0xFFFF);
}

}  // namespace vq
