#include "scenes/fractal/drawzoom.h"

#include "machine/restart.h"
#include "scenes/fractal/asmzoom.h"
#include "scenes/fractal/zoomview.h"

namespace vq {

uint8_t SKR[skr_size];
uint16_t zoomvramptr = 0xA000;
VQ_RESTARTS(SKR, zoomvramptr);

void loadtwist(const uint8_t* bytes) {
  // The inner loop trusts its row ranges; a bad entry must not draw outside the page.
  for (int i = 0; i < skr_used; i += 2) {
    const uint8_t b = bytes[i + 1] > 120 ? 120 : bytes[i + 1];
    SKR[i] = bytes[i] > b ? b : bytes[i];
    SKR[i + 1] = b;
  }
}

void drawzoom(const uint8_t* coarser, const uint8_t* finer, int n) {
  const ZoomView z = zoomview(n);
  sdx = z.sdx, sdy = z.sdy, kdx = z.kdx, kdy = z.kdy;
  shx = z.shx, shy = z.shy, khx = z.khx, khy = z.khy;
  farfrac1 = finer;
  farfrac2 = coarser;
  fartwist = SKR;
  fartune = z.tune;
  farvram = zoomvramptr;
  asmzoom();
}

}  // namespace vq
