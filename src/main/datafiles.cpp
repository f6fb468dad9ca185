#include "main/datafiles.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "machine/datafile.h"
#include "pc/config.h"
#include "pc/pc.h"

namespace vq {

namespace {
constexpr const char* kSong = "VELQUARY.200";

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

constexpr uint32_t zoom_chunks = datafile::zoomlengths.size / 2;
constexpr uint32_t copper_room = 36864;  // the zoom keeps its first chunks here, not on the heap
constexpr uint32_t chunk_spare = 32;

uint32_t chunk_length(const std::vector<uint8_t>& b, uint32_t k) {
  return uint32_t(b[2 * k] | b[2 * k + 1] << 8);
}

uint64_t chunks_sum(const std::vector<uint8_t>& b) {
  uint64_t sum = 0;
  for (uint32_t k = 0; k < zoom_chunks; ++k) sum += chunk_length(b, k);
  return sum;
}

// The zoom's chunk lengths: room for the chunks they give on a machine with the most memory,
// and the chunk file exactly as long as they add up to (a short one is the chunk file's
// fault, and said there).
std::string zoom_chunks_check(const std::vector<uint8_t>& b, uint64_t) {
  uint64_t total = 0, heap = 0;
  for (uint32_t k = 0; k < zoom_chunks; ++k) {
    total += chunk_length(b, k) + chunk_spare;
    if (total >= copper_room) heap += (chunk_length(b, k) + chunk_spare + 4 + 15) / 16 * 16;
  }
  if (heap > uint64_t(pc::kMostMemoryKb) * 1024)
    return "its chunk lengths need " + std::to_string((heap + 1023) / 1024) +
           " KB of memory, more than any machine has (" + std::to_string(pc::kMostMemoryKb) +
           " KB)";
  const uint64_t sum = chunks_sum(b);
  const pc::DataFileInfo chunks = pc::query_data(datafile::zoomchunks.name, 0);
  if (chunks.regular && chunks.size > sum)
    return "its " + std::to_string(zoom_chunks) + " chunk lengths add up to " +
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
    {&datafile::zoomlengths, zoom_chunks_check},
};

auto contents_check(const datafile_S* d) {
  for (const Contents& c : kContents)
    if (c.file == d) return c.check;
  return decltype(Contents::check){};
}

// Why a name that is there cannot be read as a file.
std::string not_a_file(pc::DataFileInfo::Kind k) {
  using Kind = pc::DataFileInfo::Kind;
  switch (k) {
    case Kind::no_permission:
      return "there is no permission to read it";
    case Kind::link_loop:
      return "its symbolic links go round in a loop";
    case Kind::folder:
      return "it is a folder";
    case Kind::file:
      return "it is a file";
    case Kind::pipe:
      return "it is a pipe";
    case Kind::device:
      return "it is a device";
    default:
      return "it cannot be opened";
  }
}
}  // namespace

std::string check_data(bool song) {
  const std::string dir = pc::current_directory();
  const std::string how = "Run `make data` (or build/mkdata DIR) to generate the data files.\n";
  switch (const pc::DataFileInfo::Kind k = pc::current_directory_kind()) {
    case pc::DataFileInfo::Kind::folder:
      break;
    case pc::DataFileInfo::Kind::missing:
      return "velvetquarry: data folder '" + dir + "' does not exist.\n" + how;
    default:
      return "velvetquarry: data folder '" + dir + "' cannot be used: " + not_a_file(k) + ".\n" +
             how;
  }
  // The chunk file's length is the sum of the lengths file's entries: those are looked at
  // first.
  std::vector<const datafile_S*> order(std::begin(datafile::all), std::end(datafile::all));
  const auto chunks_at = std::find(order.begin(), order.end(), &datafile::zoomchunks);
  const auto lengths_at = std::find(order.begin(), order.end(), &datafile::zoomlengths);
  if (chunks_at < lengths_at) std::iter_swap(chunks_at, lengths_at);
  uint64_t chunks_size = 0;
  for (const datafile_S* d : order) {
    const std::string file =
        "velvetquarry: data file " + std::string(d->name) + " (read by " + d->scene + ")";
    const auto check = contents_check(d);
    const bool exact = d == &datafile::zoomchunks;
    const uint64_t size = exact ? chunks_size : d->size;
    const std::string expected = exact ? "expected " + std::to_string(size) +
                                             " bytes (the chunk lengths in " +
                                             datafile::zoomlengths.name + " add up to that)"
                                       : "expected at least " + std::to_string(size) + " bytes";
    const pc::DataFileInfo f = pc::query_data(d->name, check ? d->size : 0);
    if (!f.found)
      return file + " is missing in '" + dir + "': " + expected + ", found none.\n" + how;
    if (!f.regular)
      return file + " in '" + dir + "' cannot be read: " + not_a_file(f.kind) + ".\n" + how;
    if (f.size < size)
      return file + " is too short: " + expected + ", found " + std::to_string(f.size) + ".\n" +
             how;
    if (check) {
      if (f.head.size() < d->size) return file + " cannot be read.\n" + how;
      const std::string why = check(f.head, f.size);
      if (!why.empty()) return file + " is not usable: " + why + ".\n" + how;
    }
    if (d == &datafile::zoomlengths) chunks_size = chunks_sum(f.head);
  }
  if (song) {
    // The song reader judges what the song holds; here only that it is there to be read.
    const char* name = kSong;
    const std::string file = "velvetquarry: the song " + std::string(name) + " (played with -GUS)";
    const pc::DataFileInfo f = pc::query_data(name, 0);
    if (!f.found) return file + " is missing in '" + dir + "'.\n" + how;
    if (!f.regular)
      return file + " in '" + dir + "' cannot be read: " + not_a_file(f.kind) + ".\n" + how;
  }
  return {};
}

std::vector<std::string> data_file_names() {
  std::vector<std::string> names;
  for (const datafile_S* d : datafile::all) names.push_back(d->name);
  names.push_back(kSong);
  return names;
}

}  // namespace vq
