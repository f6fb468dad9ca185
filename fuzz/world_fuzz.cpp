// Arbitrary bytes as the positions, headings and speed of a flight, then as the world file:
// the window filled and moved, and views drawn from it, inside the world or anywhere else.
#include <cstring>

#include "fuzz_machine.h"
#include "machine/driverstate.h"
#include "scenes/terrain/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vqfuzz::machine();
  vqfuzz::Bytes in(data, size);
  vq::relspeed = in.byte() & 1 ? 400 : 150;
  struct Step {
    int32_t x, y;
    uint16_t angle;
  } steps[3];
  for (Step& s : steps) {
    s.x = int32_t(in.u32());
    s.y = int32_t(in.u32());
    s.angle = in.u16();
  }
  {
    vq::model_C model;
    model.camangle(0);
    in.take(model.map.ptr, 65536);
    model.setpos(0, steps[0].x, steps[0].y);
    for (const Step& s : steps) {
      model.cam[0].angle = s.angle;
      model.drawover(s.x, s.y);
      model.newpage();
    }
  }
  if (vqfuzz::machine().heap().blocks() != 0) __builtin_trap();  // the model gave back its blocks
  return 0;
}
