#pragma once

namespace vq {

void eye();

}  // namespace vq
