/*
 * Installs the firmware before power-on, and detaches the machine on destruction.
 */
#include "pc/machine.h"

#include "pc/bios.h"
#include "pc/mididriver.h"

namespace pc {

Machine::Machine(const MachineConfig& cfg) : Board(cfg), dos_(*this, cfg.data_dir) {
  install_bios(*this);
  dos_.install();
  if (config().midi_driver) install_midi_driver(*this);
  powered_on();
}

Machine::~Machine() {
  // dos_ and the board still exist here.
  detail::machine_gone(this);
}

}  // namespace pc
