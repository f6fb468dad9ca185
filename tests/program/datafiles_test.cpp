// The start-up data check and the program's file opens against what can stand in a data
// file's place: a folder, a pipe, a file far larger than any the program reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "machine/datafile.h"
#include "picture/picture_support.h"

namespace {

using vqtest::picture::DataCopy;
using vqtest::picture::read_bytes;

TEST(DataFiles, WhatIsNotAPlainFileIsNamedAndNeverWaitedOn) {
  struct Case {
    const char* what;
    const char* file;
    void (*make)(const std::string& path);
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error; nullptr: nothing asked
  };
  const Case cases[] = {
      {"folder",
       "VELQUARY.018",
       [](const std::string& p) { std::filesystem::create_directory(p); },
       {},
       1,
       "cannot be read: it is a folder"},
      {"pipe",
       "VELQUARY.009",
       [](const std::string& p) { mkfifo(p.c_str(), 0644); },
       {},
       1,
       "cannot be read: it is a pipe"},
      {"link to itself",
       "VELQUARY.013",
       [](const std::string& p) { std::filesystem::create_symlink(p, p); },
       {},
       1,
       "cannot be read: its symbolic links go round in a loop"},
      // The song is looked at only when it is to be played.
      {"pipe as the song",
       "VELQUARY.200",
       [](const std::string& p) { mkfifo(p.c_str(), 0644); },
       {"-GUS"},
       1,
       "the song VELQUARY.200 (played with -GUS) in '"},
      {"no song",
       "VELQUARY.200",
       [](const std::string&) {},
       {"-GUS"},
       1,
       "the song VELQUARY.200 (played with -GUS) is missing in '"},
      {"no song, none asked for",
       "VELQUARY.200",
       [](const std::string&) {},
       {"--quit-after", "0.5"},
       0,
       nullptr},
      // Only the first bytes are ever read: the run goes on.
      {"huge",
       "VELQUARY.018",
       [](const std::string& p) { std::filesystem::resize_file(p, uint64_t(64) << 30); },
       {"--quit-after", "0.5"},
       0,
       nullptr},
  };
  for (const Case& c : cases) {
    DataCopy dir;
    const std::string path = dir.file(c.file);
    if (std::string(c.what) != "huge") std::filesystem::remove(path);
    c.make(path);
    std::vector<std::string> args{"--headless", "--data", dir.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = vqtest::run_cli(args, "velvetquarry", 60);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (c.says) {
      EXPECT_NE(r.err.find(c.file), std::string::npos) << c.what << ": " << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    }
  }
}

// --data naming something other than a folder: what stands there, never waited on.
TEST(DataFiles, ADataFolderThatIsNoFolderIsNamedWithWhatItIs) {
  namespace fs = std::filesystem;
  vqtest::TempDir tmp;
  std::fclose(std::fopen(tmp.file("file").c_str(), "wb"));
  mkfifo(tmp.file("pipe").c_str(), 0644);
  fs::create_symlink("loop", tmp.file("loop"));
  const std::pair<std::string, const char*> cases[] = {
      {tmp.file("none"), "' does not exist."},
      {tmp.file("file"), "' cannot be used: it is a file."},
      {tmp.file("pipe"), "' cannot be used: it is a pipe."},
      {tmp.file("loop"), "' cannot be used: its symbolic links go round in a loop."},
      {"/dev/null", "' cannot be used: it is a device."},
  };
  for (const auto& [dir, says] : cases) {
    const auto r = vqtest::run_cli({"--headless", "--data", dir}, "velvetquarry", 60);
    EXPECT_EQ(r.status, 1) << dir;
    EXPECT_EQ(r.err.rfind("velvetquarry: data folder '" + dir + says, 0), 0u) << r.err;
  }
}

// One reader for every data file: the bytes the file has, then zeros, and no file reads as
// zeros too.
TEST(DataFiles, TheReaderGivesZerosPastTheEnd) {
  vqtest::TempDir dir;
  vqtest::picture::write_file(dir.file("VELQUARY.098"), {1, 2, 3, 4, 5});
  pc::MachineConfig c = vqtest::virtual_config();
  c.data_dir = dir.path();
  pc::Machine m(c);
  pc::Attach attached(m);
  {
    vq::datafile_C f("VELQUARY.098");
    EXPECT_EQ(f.byte(), 1);
    std::vector<uint8_t> got(6, 0xEE);
    EXPECT_EQ(f.read(got.data(), got.size()), 4u);
    EXPECT_EQ(got, (std::vector<uint8_t>{2, 3, 4, 5, 0, 0}));
    EXPECT_EQ(f.byte(), 0);
  }
  vq::datafile_C none("VELQUARY.097");
  std::vector<uint8_t> got(3, 0xEE);
  EXPECT_EQ(none.read(got.data(), got.size()), 0u);
  EXPECT_EQ(got, (std::vector<uint8_t>(3, 0)));
  EXPECT_EQ(none.byte(), 0);
}

// Without the right to read it (a test that means something only where permissions hold).
TEST(DataFiles, AFileThatMayNotBeReadIsSaidSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  DataCopy dir;
  chmod(dir.file("VELQUARY.019").c_str(), 0);
  const auto r = vqtest::run_cli({"--headless", "--data", dir.path()}, "velvetquarry", 60);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("VELQUARY.019 (read by dune) in '" + dir.path() +
                       "' cannot be read: there is no permission to read it"),
            std::string::npos)
      << r.err;
}

}  // namespace
