/*
 * Points a port range at one device, ignoring ports past the table's end.
 */
#include "pc/ports.h"

namespace pc {

void PortBus::map(uint16_t first, uint16_t last, PortDevice* d) {
  for (uint32_t p = first; p <= last && p < kPorts; ++p) table_[p] = d;
}

}  // namespace pc
