// Host keys as the emulated keyboard's set-1 bytes.
#include "host/keymap.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how host::set1_bytes turns an SDL scancode and a press or release into keyboard bytes,
// with an empty result for F13.
TEST(Keymap, GreyKeysComeBehindThePrefixWithTheirTwinsCodes) {
  struct Case {
    SDL_Scancode key;
    bool make;
    std::vector<uint8_t> bytes;
  };
  // A release is the make code with bit 7 set: 0x48 becomes 0xC8, and the E0 prefix stays as it
  // is.
  const Case cases[] = {
      {SDL_SCANCODE_UP, true, {0xE0, 0x48}},
      {SDL_SCANCODE_UP, false, {0xE0, 0xC8}},
      {SDL_SCANCODE_KP_8, true, {0x48}},
      {SDL_SCANCODE_LEFT, true, {0xE0, 0x4B}},
      {SDL_SCANCODE_RIGHT, false, {0xE0, 0xCD}},
      {SDL_SCANCODE_DOWN, true, {0xE0, 0x50}},
      {SDL_SCANCODE_F1, true, {0x3B}},
      {SDL_SCANCODE_F10, false, {0xC4}},
      {SDL_SCANCODE_A, true, {0x1E}},
      {SDL_SCANCODE_F13, true, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::set1_bytes(c.key, c.make), c.bytes) << int(c.key);
}

}  // namespace
