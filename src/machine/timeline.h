// The show's timeline on the song clock (scene time units from the start of the sequence).
// The program paces its scenes by these; the song generator, the recorder and the tests read
// them from here.
#pragma once

#include <cstdint>

namespace vq::timeline {

constexpr int32_t kMorphEnd = 21000;
constexpr int32_t kEyeBegin = 26600;
constexpr int32_t kEyeEnd = 47500;
// The scroller begins when the eye's ending is over: at 47,769 on vlb and pci, with its first
// bricks on screen at 47,852 (isa16 begins at 47,819, isa8 at 47,911). Its music begins here,
// within 0.05 s of both on vlb.
constexpr int32_t kFlameBegin = 47800;
constexpr int kFlameFrames = 929;  // the scroller is paced by the retrace, not the clock
// Where those retraces end when the scroller follows the eye's ending (measured on vlb and
// pci; isa16 ends 0.08 s later, isa8 0.2 s): the music after it begins here.
constexpr int32_t kFlameEnd = 63405;
constexpr int32_t kZoomBegin = 69050;
constexpr int32_t kZoomEnd = 121000;
constexpr int32_t kFlightBegin = 125600;
constexpr int32_t kVoxelEnd = 199900;
constexpr int32_t kIfsBegin = 204900;
constexpr int32_t kIfsEnd = 245500;
constexpr int32_t kDuneEnd = 290000;
constexpr int32_t kSurfaceEnd = 325200;
constexpr int32_t kSurfaceHold = 1000;  // the last frame stays this long
constexpr int32_t kShowEnd = kSurfaceEnd + kSurfaceHold;

// Each scene's slot, by the name its trace events carry: where it begins and ends on the song
// clock. The scroller's is where its retraces lie on the default machine.
struct Slot {
  const char* name;
  int32_t begin, end;
};
constexpr Slot kSlots[] = {
    {"morph", 0, kMorphEnd},
    {"eye", kEyeBegin, kEyeEnd},
    {"flamscrl", kFlameBegin, kFlameEnd},
    {"zoom", kZoomBegin, kZoomEnd},
    {"voxel", kZoomEnd, kVoxelEnd},
    {"ifs", kIfsBegin, kIfsEnd},
    {"dune", kIfsEnd, kDuneEnd},
    {"surface", kDuneEnd, kShowEnd},
};

}  // namespace vq::timeline
