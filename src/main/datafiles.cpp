#include "main/datafiles.h"

#include <cstdint>
#include <vector>

#include "machine/datafile.h"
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

// The zoom's chunk lengths: the chunk file must hold all the chunks they add up to.
std::string zoom_chunks(const std::vector<uint8_t>& b, uint64_t) {
  uint64_t sum = 0;
  for (uint32_t k = 0; k < datafile::zoomlengths.size / 2; ++k)
    sum += uint32_t(b[2 * k] | b[2 * k + 1] << 8);
  const pc::DataFileInfo chunks = pc::query_data(datafile::zoomchunks.name, 0);
  if (chunks.size < sum)
    return "its " + std::to_string(datafile::zoomlengths.size / 2) + " chunk lengths add up to " +
           std::to_string(sum) + " bytes, but " + datafile::zoomchunks.name + " holds " +
           std::to_string(chunks.size);
  return {};
}

// Checks of a file's contents, given its first `size` bytes and its length; an empty string
// when the file is sane.
struct Contents {
  const datafile_S* file;
  std::string (*check)(const std::vector<uint8_t>& head, uint64_t size);
};
constexpr Contents kContents[] = {
    {&datafile::morphpoints, morph_points},
    {&datafile::zoomlengths, zoom_chunks},
};

auto contents_check(const datafile_S* d) {
  for (const Contents& c : kContents)
    if (c.file == d) return c.check;
  return decltype(Contents::check){};
}
}  // namespace

std::string check_data() {
  const std::string dir = pc::current_directory();
  const std::string how = "Run `make data` (or build/mkdata DIR) to generate the data files.\n";
  if (!pc::current_directory_exists())
    return "velvetquarry: data folder '" + dir + "' does not exist.\n" + how;
  for (const datafile_S* d : datafile::all) {
    const std::string file =
        "velvetquarry: data file " + std::string(d->name) + " (read by " + d->scene + ")";
    const auto check = contents_check(d);
    const pc::DataFileInfo f = pc::query_data(d->name, check ? d->size : 0);
    if (!f.found)
      return file + " is missing in '" + dir + "': expected at least " + std::to_string(d->size) +
             " bytes, found none.\n" + how;
    if (!f.regular)
      return file + " in '" + dir + "' is not a readable file (a folder, a pipe or a device?).\n" +
             how;
    if (f.size < d->size)
      return file + " is too short: expected at least " + std::to_string(d->size) +
             " bytes, found " + std::to_string(f.size) + ".\n" + how;
    if (check) {
      if (f.head.size() < d->size) return file + " cannot be read.\n" + how;
      const std::string why = check(f.head, f.size);
      if (!why.empty()) return file + " is not usable: " + why + ".\n" + how;
    }
  }
  return {};
}

}  // namespace vq
