#pragma once

namespace vq {

void dune();

}  // namespace vq
