#include "host/outputs.h"

#include <sys/stat.h>

#include "host/paths.h"
#include "main/datafiles.h"

namespace host {

namespace {

// Where a name leads: the file when it exists; else the folder and final name it will be made
// at once its links are followed, as an open for writing follows them.
struct Place {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool located = false;
  dev_t dir_dev = 0;
  ino_t dir_ino = 0;
  std::string name;

  bool same(const Place& o) const {
    return (exists && o.exists && dev == o.dev && ino == o.ino) ||
           (located && o.located && dir_dev == o.dir_dev && dir_ino == o.dir_ino && name == o.name);
  }
};

Place place_of(std::string p) {
  Place at;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st {};
  if (stat(p.c_str(), &st) == 0) {
    at.exists = true;
    at.dev = st.st_dev;
    at.ino = st.st_ino;
    return at;
  }
  // A dangling link is followed to where the file would be made.
  p = follow_links(p);
  at.name = name_of(p);
  if (at.name.empty() || at.name == "." || at.name == "..") return at;
  if (stat(folder_of(p).c_str(), &st) == 0) {
    at.located = true;
    at.dir_dev = st.st_dev;
    at.dir_ino = st.st_ino;
  }
  return at;
}

}  // namespace

std::vector<Input> run_inputs(const std::string& data_dir, const std::string& soundfont) {
  std::vector<Input> in;
  for (const std::string& name : vq::data_file_names())
    in.push_back({"the data file", data_dir + "/" + name});
  if (!soundfont.empty()) in.push_back({"the SoundFont", soundfont});
  return in;
}

std::optional<std::string> colliding_files(const Options& o, const std::vector<Input>& inputs) {
  struct Output {
    const char* option;
    std::string path;
    Place at;
    bool picture = false;
  };
  std::vector<Output> outs;
  const auto add = [&](const char* option, const std::string& path, bool picture = false) {
    if (!path.empty()) outs.push_back({option, path, place_of(path), picture});
  };
  add("--wav", o.wav);
  add("--trace", o.trace);
  add("--record", o.record);
  for (const Shot& s : o.shots) add(s.indexed ? "--picture" : "--shot", s.path, true);
  for (const Input& in : inputs) {
    const Place at = place_of(in.path);
    for (const Output& out : outs)
      if (out.at.same(at))
        return std::string(out.option) + " names " + in.what + " " + in.path +
               ", which the run reads (write the output elsewhere)";
  }
  for (size_t i = 0; i < outs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      // Two pictures to one file: the later one is kept, as asked.
      if (outs[i].at.same(outs[j].at) && !(outs[i].picture && outs[j].picture))
        return std::string(outs[j].option) + " and " + outs[i].option + " name the same file " +
               outs[i].path + " (give each its own)";
  return std::nullopt;
}

}  // namespace host
