// Host keys as set-1 scan codes of the emulated keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// The bytes a key sends when pressed (make) or released (break); empty for keys the PC
// keyboard does not have. `sdl_scancode` is an SDL_Scancode value.
std::vector<uint8_t> set1_bytes(int sdl_scancode, bool make);

// The key a script names: F1 to F10, Left, Right, Up, Down, Esc, Space, Enter, a letter or a
// digit, in any case. Returns its SDL_Scancode value.
std::optional<int> scancode_named(std::string_view name);

}  // namespace host
