/*
 * Hooks interrupt 09h and turns scan codes into held or released flags in a 128-byte heap table;
 * the destructor frees the table and puts the old vector back.
 */
#include "machine/keyscan.h"

#include <cstring>

#include "machine/restart.h"
#include "machine/static_object.h"

namespace vq {

uint8_t* pressed = nullptr;
pc::FarAddr oldkbdhandler;
VQ_RESTARTS(pressed, oldkbdhandler);

namespace {
StaticObject<keyscan_C> g_keyscan;
VQ_RESTARTS(g_keyscan);
}  // namespace

constinit keyscan_C& keyscan = g_keyscan.get();

void keyscan_construct() {
  g_keyscan.construct();
}
void keyscan_destroy() {
  g_keyscan.destroy();
}

keyscan_C::keyscan_C() {
  pressed = static_cast<uint8_t*>(pc::heap_new(128));
  std::memset(pressed, 0, 128);
  oldkbdhandler = pc::getvect(0x09);
  pc::setvect(0x09, pc::register_routine(newkbdhandler));
  pc::pokeb(0x0000, 0x0417, uint8_t(pc::peekb(0x0000, 0x0417) & ~0x20));
  pc::pokeb(0x0000, 0x0500, 1);
}

keyscan_C::~keyscan_C() {
  if (pressed) pc::heap_delete(pressed);
  pressed = nullptr;
  if (!oldkbdhandler.null()) pc::setvect(0x09, oldkbdhandler);
}

void newkbdhandler(pc::Regs&) {
  const uint8_t scan = pc::in8(0x60);
  pc::chain(oldkbdhandler);
  // Bit 7 marks a release: 0x48 sets flag 0x48 and 0xC8 clears it.
  if (pressed) pressed[scan & 0x7F] = (scan & 0x80) ? 0 : 1;
  // Setting the BIOS buffer's tail to its head discards what the old handler queued, so unread
  // keys cannot fill it.
  pc::poke(0x0040, 0x001C, pc::peek(0x0040, 0x001A));
}

}  // namespace vq
