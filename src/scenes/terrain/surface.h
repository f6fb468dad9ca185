#pragma once

namespace vq {

void surface();

}  // namespace vq
