#include "host/outputs.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <vector>

namespace host {

namespace {
// A file that exists is known by its device and inode (links and other spellings alike);
// one that does not yet by its absolute path, with the folders' links resolved.
std::string identity(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0)
    return "#" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.lexically_normal().string();
}
}  // namespace

std::optional<std::string> colliding_outputs(const Options& o) {
  struct Output {
    const char* option;
    std::string path, id;
  };
  std::vector<Output> outs;
  const auto add = [&](const char* option, const std::string& path) {
    if (!path.empty()) outs.push_back({option, path, identity(path)});
  };
  add("--wav", o.wav);
  add("--trace", o.trace);
  add("--record", o.record);
  for (const Shot& s : o.shots) add("--shot", s.path);
  for (size_t i = 0; i < outs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      // Two shots to one file: the later one is kept, as asked.
      if (outs[i].id == outs[j].id && std::string_view(outs[i].option) != outs[j].option)
        return std::string(outs[j].option) + " and " + outs[i].option + " name the same file " +
               outs[i].path + " (give each its own)";
  return std::nullopt;
}

}  // namespace host
