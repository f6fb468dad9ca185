// The emulated PC: the board with its firmware (the BIOS, DOS and, unless the configuration
// leaves it out, the resident MIDI driver) installed at power-on.
#pragma once

#include "pc/board.h"
#include "pc/dos.h"

namespace pc {

class Machine : public Board {
 public:
  explicit Machine(const MachineConfig& cfg);
  ~Machine() override;

  Dos& dos() { return dos_; }

 private:
  Dos dos_;
};

}  // namespace pc
