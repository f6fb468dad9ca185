// Writes every data file of the demo into one folder, the same bytes on every run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "mkdata/registry.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // A lone argument that starts with "--" is taken for an option and refused, so no folder of that
  // name is made.
  if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
    std::fprintf(stderr, "usage: mkdata OUTDIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "mkdata: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  std::vector<std::future<mkdata::Files>> jobs;
  // Results are gathered only after each generator has its own thread, and no output is opened
  // until all have finished.
  for (const mkdata::Generator& g : mkdata::generators())
    jobs.push_back(std::async(std::launch::async, g.make));
  mkdata::Files all;
  for (auto& j : jobs)
    for (auto& f : j.get()) all.push_back(std::move(f));
  std::sort(all.begin(), all.end());
  for (const auto& [name, bytes] : all) {
    // Bytes go to a .tmp in the same folder first, so a failed write leaves an earlier file of the
    // final name untouched.
    const fs::path tmp = out / (name + ".tmp");
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may fail to reach the disk only here, so fclose is checked before the rename.
    if (f && std::fclose(f) != 0) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", tmp.c_str());
      return 1;
    }
    if (!ok) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", tmp.c_str());
      return 1;
    }
    fs::rename(tmp, out / name, ec);
    if (ec) {
      std::fprintf(stderr, "mkdata: cannot write %s: %s\n", name.c_str(), ec.message().c_str());
      return 1;
    }
    std::printf("%-14s %8zu bytes\n", name.c_str(), bytes.size());
  }
  std::printf("mkdata: %zu files in %s\n", all.size(), out.c_str());
  return 0;
}
