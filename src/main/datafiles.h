// The data files each scene reads, with the sizes they must at least have, and the
// start-up check that runs before the screen changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vq {

struct DataFile {
  const char* scene;  // the routine that reads it
  const char* name;
  uint32_t min_size;
  // Further checks of the contents; returns an empty string when the file is sane.
  std::function<std::string(const std::vector<uint8_t>&)> check;
};

const std::vector<DataFile>& data_files();

// Empty when every file is there and long enough; otherwise the message to print.
std::string check_data(const std::string& dir);

}  // namespace vq
