#include "machine/tickint.h"
#include "machine/timer.h"
#include "main/driver.h"
#include "pc/pc.h"
#include "video/xgraf.h"

namespace vq {

void findrelspeed() {
  mode13();
  const uint32_t start = uint32_t(timer.readtimer());
  relspeed = 0;
  uint32_t end;
  do {
    // The measuring stick of every detail level: 15,430 word stores into mode-13h memory.
    pc::vfill(0, 2 * 15430, 0);
    relspeed = int16_t(relspeed + 1);
    end = uint32_t(timer.readtimer());
  } while (double(timer.elapsed(start, end)) < 1000.0);
}

void showspeed() {
  pc::set_mode(0x03);
  pc::printf("Relative speed: %.2f\n\n", relspeed / 100.0);
  quit(0);
}

}  // namespace vq
