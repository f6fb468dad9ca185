// The key codes the host's key table is written in, from emscripten's own SDL headers (the
// page has no SDL library, only these numbers, the USB HID usages).
#pragma once

#include <SDL/SDL_scancode.h>
