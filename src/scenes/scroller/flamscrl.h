#pragma once

namespace vq {

void flamscrl();

}  // namespace vq
