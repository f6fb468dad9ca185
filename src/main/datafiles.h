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
  // Further checks of the contents, given the file's first `min_size` bytes and its size;
  // returns an empty string when the file is sane.
  std::function<std::string(const std::vector<uint8_t>& head, uint64_t size)> check;
};

const std::vector<DataFile>& data_files();

// Empty when every file is there and long enough; otherwise the message to print. Looks at
// the files through the attached machine, reading no more of each than its checks need.
std::string check_data(const std::string& dir);

}  // namespace vq
