#include "main/datafiles.h"

#include <sys/stat.h>

#include <cstdio>

namespace vq {

const std::vector<DataFile>& data_files() {
  // Scenes add their files here as they join the sequence.
  static const std::vector<DataFile> files = {};
  return files;
}

namespace {
bool read_all(const std::string& path, std::vector<uint8_t>& out, long& size) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  out.resize(size > 0 ? size_t(size) : 0);
  if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) size = 0;
  std::fclose(f);
  return true;
}
}  // namespace

std::string check_data(const std::string& dir) {
  const std::string how = "Run `make data` (or build/mkdata DIR) to generate the data files.\n";
  struct stat st{};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "velvetquarry: data folder '" + dir + "' does not exist.\n" + how;
  for (const DataFile& d : data_files()) {
    const std::string path = dir + "/" + d.name;
    std::vector<uint8_t> bytes;
    long size = 0;
    if (!read_all(path, bytes, size))
      return "velvetquarry: data file " + std::string(d.name) + " (read by " + d.scene +
             ") is missing in '" + dir + "': expected at least " + std::to_string(d.min_size) +
             " bytes, found none.\n" + how;
    if (size < long(d.min_size))
      return "velvetquarry: data file " + std::string(d.name) + " (read by " + d.scene +
             ") is too short: expected at least " + std::to_string(d.min_size) +
             " bytes, found " + std::to_string(size) + ".\n" + how;
    if (d.check) {
      const std::string why = d.check(bytes);
      if (!why.empty())
        return "velvetquarry: data file " + std::string(d.name) + " (read by " + d.scene +
               ") is not usable: " + why + ".\n" + how;
    }
  }
  return {};
}

}  // namespace vq
