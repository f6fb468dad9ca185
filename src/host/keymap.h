// Host keys as set-1 scan codes of the emulated keyboard.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// The bytes a key sends when pressed (make) or released (break); empty for keys the PC
// keyboard does not have. `sdl_scancode` is an SDL_Scancode value.
std::vector<uint8_t> set1_bytes(int sdl_scancode, bool make);

}  // namespace host
