// Helpers shared by the picture scenes' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "support/fixture.h"

namespace vqtest::picture {

// The mode 13h pixel at linear offset off, read without touching the machine's clock.
inline uint8_t screen(pc::Machine& m, uint16_t off) {
  return m.vga().plane_byte(off & 3, uint16_t(off & 0xFFFC));
}

inline std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = uint8_t(rng());
  return v;
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  const std::string s = vqtest::read_file(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// One file of the build's generated data.
inline std::vector<uint8_t> data(const char* name) {
  return read_bytes(data_dir() + "/" + name);
}

// A copy of the generated data folder in which a test can replace files.
class DataCopy {
 public:
  DataCopy() {
    for (const auto& e : std::filesystem::directory_iterator(data_dir()))
      std::filesystem::copy_file(e.path(), dir_.path() + "/" + e.path().filename().string());
  }
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    write_file(file(name), bytes);
  }

 private:
  TempDir dir_;
};

// A data file cut to `keep` bytes (0: removed), and what the start-up check says of it.
struct CutFile {
  const char* name;
  size_t keep;
  const char* message;
};

// A copy of the data with one file cut: the start-up check names that file with `message`
// and ends the run with status 1, before the screen changes.
inline void expect_startup_check_names(const std::string& name, size_t keep,
                                       const std::string& message) {
  DataCopy dir;
  if (keep == 0) {
    std::filesystem::remove(dir.file(name));
  } else {
    auto f = read_bytes(dir.file(name));
    f.resize(keep);
    dir.put(name, f);
  }
  const auto r = run_cli({"--headless", "--data", dir.path(), "--trace", dir.file("trace.jsonl")});
  EXPECT_EQ(r.status, 1) << name;
  EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  EXPECT_EQ(vqtest::read_file(dir.file("trace.jsonl")).find("\"mode\""), std::string::npos)
      << name << ": the screen changed first";
}
inline void expect_startup_check_names(std::initializer_list<CutFile> cases) {
  for (const CutFile& c : cases) expect_startup_check_names(c.name, c.keep, c.message);
}

// A point file: ant transitions of pix points, pictures given as (x, y, colour) records.
inline std::vector<uint8_t> point_file(const std::vector<std::vector<uint8_t>>& pictures,
                                       uint16_t pix) {
  std::vector<uint8_t> f{uint8_t(pictures.size() - 1), uint8_t(pix & 0xFF), uint8_t(pix >> 8)};
  for (const auto& p : pictures) f.insert(f.end(), p.begin(), p.end());
  return f;
}

}  // namespace vqtest::picture
