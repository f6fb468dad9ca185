#pragma once

namespace vq {

void voxel();

}  // namespace vq
