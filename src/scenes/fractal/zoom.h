#pragma once

namespace vq {

void zoom();

}  // namespace vq
