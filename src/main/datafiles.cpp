#include "main/datafiles.h"

#include <sys/stat.h>

#include <cstdio>

#include "pc/pc.h"

namespace vq {

namespace {
// The morph's points: a count the scene can hold and every picture present.
std::string morph_points(const std::vector<uint8_t>& b, uint64_t size) {
  const uint32_t ant = b[0], pix = uint32_t(b[1] | b[2] << 8);
  if (pix < 1 || pix > 16384)
    return "point count " + std::to_string(pix) + " is not between 1 and 16384";
  if (ant < 1) return "it holds no transition";
  const uint64_t need = 3 + uint64_t(ant + 1) * 3 * pix;
  if (size < need)
    return std::to_string(ant + 1) + " pictures of " + std::to_string(pix) + " points need " +
           std::to_string(need) + " bytes, found " + std::to_string(size);
  return {};
}

// The zoom's chunk lengths: VELQUARY.005 must hold all the chunks they add up to.
std::string zoom_chunks(const std::vector<uint8_t>& b, uint64_t) {
  uint64_t sum = 0;
  for (int k = 0; k < 33; ++k) sum += uint32_t(b[2 * k] | b[2 * k + 1] << 8);
  const pc::DataFileInfo chunks = pc::query_data("VELQUARY.005", 0);
  if (chunks.size < sum)
    return "its 33 chunk lengths add up to " + std::to_string(sum) +
           " bytes, but VELQUARY.005 holds " + std::to_string(chunks.size);
  return {};
}
}  // namespace

const std::vector<DataFile>& data_files() {
  // Scenes add their files here as they join the sequence.
  static const std::vector<DataFile> files = {
      {"morph", "VELQUARY.017", 3, morph_points},  {"morph", "VELQUARY.018", 768, nullptr},
      {"dune", "VELQUARY.015", 51200, nullptr},    {"dune", "VELQUARY.016", 51200, nullptr},
      {"dune", "VELQUARY.019", 768, nullptr},      {"eye", "VELQUARY.013", 65536, nullptr},
      {"eye", "VELQUARY.014", 768, nullptr},       {"eye", "VELQUARY.020", 5757, nullptr},
      {"flamscrl", "VELQUARY.101", 3584, nullptr}, {"flamscrl", "VELQUARY.103", 7980, nullptr},
      {"flamscrl", "VELQUARY.104", 800, nullptr},  {"voxel", "VELQUARY.008", 768, nullptr},
      {"voxel", "VELQUARY.009", 65536, nullptr},   {"voxel", "VELQUARY.021", 61440, nullptr},
      {"zoom", "VELQUARY.004", 14720, nullptr},    {"zoom", "VELQUARY.011", 768, nullptr},
      {"zoom", "VELQUARY.006", 36864, nullptr},    {"zoom", "VELQUARY.005", 0, nullptr},
      {"zoom", "VELQUARY.007", 66, zoom_chunks},   {"surface", "VELQUARY.002", 65536, nullptr},
      {"surface", "VELQUARY.003", 768, nullptr},   {"ifs", "VELQUARY.010", 64000, nullptr},
      {"ifs", "VELQUARY.022", 768, nullptr},
  };
  return files;
}

std::string check_data(const std::string& dir) {
  const std::string how = "Run `make data` (or build/mkdata DIR) to generate the data files.\n";
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "velvetquarry: data folder '" + dir + "' does not exist.\n" + how;
  for (const DataFile& d : data_files()) {
    const std::string file =
        "velvetquarry: data file " + std::string(d.name) + " (read by " + d.scene + ")";
    const pc::DataFileInfo f = pc::query_data(d.name, d.check ? d.min_size : 0);
    if (!f.found)
      return file + " is missing in '" + dir + "': expected at least " +
             std::to_string(d.min_size) + " bytes, found none.\n" + how;
    if (!f.regular)
      return file + " in '" + dir + "' is not a readable file (a folder, a pipe or a device?).\n" +
             how;
    if (f.size < d.min_size)
      return file + " is too short: expected at least " + std::to_string(d.min_size) +
             " bytes, found " + std::to_string(f.size) + ".\n" + how;
    if (d.check) {
      if (f.head.size() < d.min_size) return file + " cannot be read.\n" + how;
      const std::string why = d.check(f.head, f.size);
      if (!why.empty()) return file + " is not usable: " + why + ".\n" + how;
    }
  }
  return {};
}

}  // namespace vq
