#pragma once

namespace vq {

void morph();

}  // namespace vq
