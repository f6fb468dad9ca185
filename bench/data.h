// A data file's first bytes for a benchmark, read as the program reads them (through the
// attached machine's DOS; zeros past the end).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/datafile.h"

namespace vqbench {

inline std::vector<uint8_t> read_data(const vq::datafile_S& file, size_t n) {
  std::vector<uint8_t> b(n);
  vq::datafile_C(file).read(b.data(), n);
  return b;
}
inline std::vector<uint8_t> read_data(const vq::datafile_S& file) {
  return read_data(file, file.size);
}

}  // namespace vqbench
