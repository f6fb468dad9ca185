// The last scene: a glide over the tiled ground, drifting along the world while circling
// wider and wider, its heading turning; the arrow keys add a drift of their own.
#pragma once

namespace vq {

// The camera of the current frame: position (8.8 world units) and heading (1/8192 turn),
// and the extra heading the arrow keys steer with its rate.
extern float surfx, surfy, surfv, surfdv, surfddv;

// The path at progress pro (0.17 to 1) with an extra heading dv.
void surfpath(float pro, float dv, float& x, float& y, float& v);

void surface();

}  // namespace vq
