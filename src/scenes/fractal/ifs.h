#pragma once

namespace vq {

void ifs();

}  // namespace vq
