// The files a run writes: only the paths it was given, each true to what it holds, the run
// stopped at the first write that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"

namespace {

using vqtest::CliResult;
using vqtest::run_cli;
using vqtest::TempDir;

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The program run with every file it writes limited to `kb` kilobytes, as on a disk that
// fills up there.
CliResult run_with_file_limit(int kb, const std::vector<std::string>& args) {
  std::vector<std::string> sh{"-c",
                              "trap '' XFSZ; ulimit -f " + std::to_string(2 * kb) + "; exec \"$@\"",
                              "sh", vqtest::binary("velvetquarry")};
  sh.insert(sh.end(), args.begin(), args.end());
  return run_cli(sh, "/bin/sh");
}

TEST(Outputs, AFullDiskStopsTheRunAndLeavesTheFileTrue) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* says;
    int kb;  // where the disk is full: a few seconds into the run
  };
  const Case cases[] = {
      {"a.wav", {"-GUS", "--wav", "a.wav"}, "cannot write the audio file ", 1024},
      {"t.jsonl", {"--trace", "t.jsonl"}, "cannot write the trace file ", 100},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    std::vector<std::string> args{"--headless", "--quit-after", "60", "--shot",
                                  "50:" + tmp.file("s.png")};
    for (const std::string& a : c.args)
      args.push_back(a.find('.') != std::string::npos ? tmp.file(a) : a);
    const CliResult r = run_with_file_limit(c.kb, args);
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says + tmp.file(c.what) + " (File too large)"), std::string::npos)
        << r.err;
    // It stopped there, not at its end.
    EXPECT_NE(r.err.find("s.png not written"), std::string::npos) << c.what << ": " << r.err;
    const std::string b = vqtest::read_file(tmp.file(c.what));
    ASSERT_GT(b.size(), 1000u) << c.what;
    if (std::string(c.what) == "a.wav") {
      EXPECT_EQ(le32(b, 40), b.size() - 44);
      EXPECT_EQ(le32(b, 4), b.size() - 8);
      EXPECT_EQ((b.size() - 44) % 4, 0u);
    } else {
      EXPECT_EQ(b.back(), '\n');
      const size_t last = b.rfind('\n', b.size() - 2) + 1;
      EXPECT_EQ(b.compare(last, 5, "{\"t\":"), 0) << b.substr(last);
      EXPECT_EQ(b[b.size() - 2], '}') << b.substr(last);
    }
  }
}

// A WAV that cannot be rewound is a stream: the same samples as a file, sizes unknown.
TEST(Outputs, WavToAPipeIsAStream) {
  TempDir tmp;
  const std::string fifo = tmp.file("p"), file = tmp.file("f.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::vector<std::string> args{"--headless", "-GUS", "--quit-after", "3", "--wav"};
  std::string streamed;
  std::thread reader([&] { streamed = vqtest::read_file(fifo); });
  std::vector<std::string> a = args;
  a.push_back(fifo);
  const CliResult r = run_cli(a, "velvetquarry", 120);
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
  a.back() = file;
  ASSERT_EQ(run_cli(a).status, 0);
  const std::string whole = vqtest::read_file(file);
  ASSERT_GT(whole.size(), 44u + 4 * 44100);
  ASSERT_EQ(streamed.size(), whole.size());
  EXPECT_EQ(le32(streamed, 4), 0xFFFFFFFFu);
  EXPECT_EQ(le32(streamed, 40), 0xFFFFFFFFu);
  EXPECT_EQ(streamed.compare(0, 4, whole, 0, 4), 0);
  EXPECT_EQ(streamed.compare(8, 32, whole, 8, 32), 0);
  EXPECT_TRUE(streamed.compare(44, std::string::npos, whole, 44, std::string::npos) == 0);
}

// A pipe whose reader has gone is the WAV's write error, said with its reason; the run is not
// killed by its own SIGPIPE.
TEST(Outputs, AWavPipeClosedByItsReaderIsAWriteError) {
  TempDir tmp;
  const std::string fifo = tmp.file("p");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::thread reader([&] {
    std::FILE* f = std::fopen(fifo.c_str(), "rb");
    char b[65536];
    [[maybe_unused]] const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
  });
  const CliResult r =
      run_cli({"--headless", "-GUS", "--quit-after", "20", "--wav", fifo}, "velvetquarry", 120);
  reader.join();
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("cannot write the audio file " + fifo + " (Broken pipe)"), std::string::npos)
      << r.err;
}

// Two outputs on one file would overwrite each other: refused before anything is written,
// however the file is spelled.
TEST(Outputs, TwoOutputsOnOneFileAreRefused) {
  TempDir tmp;
  const std::string a = tmp.file("a"), b = tmp.file("b");
  std::filesystem::create_directory(tmp.file("d"));
  {
    std::FILE* f = std::fopen(b.c_str(), "wb");
    std::fclose(f);
  }
  std::filesystem::create_symlink(b, tmp.file("link"));
  // Links that lead where a file will be made.
  std::filesystem::create_symlink(a, tmp.file("dangling"));
  std::filesystem::create_symlink("../a", tmp.file("d/up"));
  struct Case {
    std::vector<std::string> args;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {{"--wav", a, "--trace", a}, "--wav", "--trace"},
      {{"--trace", tmp.file("d/../a"), "--record", a + ".mp4", "--shot", "1:" + a},
       "--trace",
       "--shot"},
      {{"--wav", tmp.file("link"), "--shot", "3:" + b}, "--wav", "--shot"},
      {{"--wav", tmp.file("dangling"), "--trace", a}, "--wav", "--trace"},
      {{"--trace", tmp.file("d/up"), "--picture", "2:" + tmp.file("dangling")},
       "--trace",
       "--picture"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--headless", "-GUS", "--quit-after", "4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = run_cli(args);
    EXPECT_EQ(r.status, 2) << c.first << " " << c.second;
    EXPECT_EQ(r.err.rfind(std::string("velvetquarry: ") + c.first + " and " + c.second, 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(a)) << c.first;
    EXPECT_EQ(std::filesystem::file_size(b), 0u) << c.first;
  }
}

// An output on a file the run reads would destroy it: refused before anything is written,
// however it is reached (another spelling, a link to it or to its folder, a hard link, a
// name not made yet where the program will look for it).
TEST(Outputs, AnOutputOnAFileTheRunReadsIsRefused) {
  namespace fs = std::filesystem;
  TempDir tmp;
  const std::string d = tmp.file("d"), sf = tmp.file("sf.sf2");
  fs::copy(vqtest::data_dir(), d);
  fs::remove(d + "/VELQUARY.022");
  {
    std::FILE* f = std::fopen(sf.c_str(), "wb");
    std::fwrite("RIFF\0\0\0\0sfbk", 1, 12, f);
    std::fclose(f);
  }
  fs::create_directory_symlink(d, tmp.file("dl"));
  fs::create_symlink(d + "/VELQUARY.017", tmp.file("l17"));
  fs::create_hard_link(d + "/VELQUARY.003", tmp.file("hard"));
  const auto snapshot = [&] {
    std::string all;
    for (const std::string& f : entries(d)) all += f + vqtest::read_file(d + "/" + f);
    return all + vqtest::read_file(sf);
  };
  const std::string before = snapshot();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--soundfont", sf, "--wav", sf}, "--wav names the SoundFont " + sf},
      {{"--shot", "1:" + d + "/VELQUARY.002"}, "--shot names the data file"},
      {{"--trace", tmp.file("dl/VELQUARY.015")}, "--trace names the data file"},
      {{"--wav", tmp.file("d/../d/VELQUARY.200")}, "--wav names the data file"},
      {{"--picture", "2:" + tmp.file("hard")}, "--picture names the data file"},
      {{"--record", tmp.file("l17")}, "--record names the data file"},
      {{"--trace", tmp.file("dl/VELQUARY.022")}, "--trace names the data file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--headless", "-GUS", "--quit-after", "4", "--data", d};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = run_cli(args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(r.err.rfind("velvetquarry: " + c.says, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(snapshot() == before) << c.says;
  }
}

// A folder that takes no new file still lets a picture replace a file there that may be
// written (as a user other than root: root may write anywhere).
TEST(Outputs, APictureReplacesAWritableFileInAFolderThatTakesNoNewOne) {
  if (geteuid() == 0 && access("/usr/sbin/runuser", X_OK) != 0) GTEST_SKIP() << "no runuser";
  TempDir tmp;
  const std::string folder = tmp.file("ro"), shot = folder + "/s.png";
  std::filesystem::create_directory(folder);
  std::fclose(std::fopen(shot.c_str(), "wb"));
  chmod(shot.c_str(), 0666);
  chmod(tmp.path().c_str(), 0755);
  chmod(folder.c_str(), 0555);
  std::vector<std::string> args{"--headless", "--data", vqtest::data_dir(), "--quit-after",
                                "2",          "--shot", "1:" + shot};
  if (geteuid() == 0)
    args.insert(args.begin(), {"-u", "nobody", "--", vqtest::binary("velvetquarry")});
  const CliResult r = run_cli(args, geteuid() == 0 ? "/usr/sbin/runuser" : "velvetquarry");
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(vqtest::read_file(shot).substr(1, 3), "PNG");
}

// Each output that cannot be written says so in one line, with the reason.
TEST(Outputs, AnOutputThatCannotBeWrittenSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--shot", "1:/dev/full"}, "cannot write /dev/full (No space left on device)"},
      {{"--picture", "1:/nonexistent/p.png"},
       "cannot write /nonexistent/p.png (No such file or directory)"},
      {{"--trace", "/dev/full"}, "cannot write the trace file /dev/full (No space left on device)"},
      {{"--trace", "/nonexistent/t"},
       "cannot write the trace file /nonexistent/t (No such file or directory)"},
      {{"--wav", "/dev/full"}, "cannot write the audio file /dev/full (No space left on device)"},
      {{"--wav", "/nonexistent/a.wav"},
       "cannot write the audio file /nonexistent/a.wav (No such file or directory)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--headless", "--quit-after", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = run_cli(args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(r.err, std::string("velvetquarry: ") + c.says + "\n");
  }
}

// A picture appears whole or not at all: a disk full on the way leaves what was there (here
// the limit of a file's size), and through a link the link's target is replaced, the link
// kept, the file's permissions too.
TEST(Outputs, APictureIsWrittenWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  for (const bool was_there : {false, true})
    for (const bool through_link : {false, true}) {
      TempDir tmp;
      const std::string target = tmp.file("s.png");
      if (was_there) {
        std::FILE* f = std::fopen(target.c_str(), "wb");
        std::fputs("before", f);
        std::fclose(f);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
      }
      if (through_link) fs::create_symlink("s.png", tmp.file("l.png"));
      const std::string name = through_link ? tmp.file("l.png") : target;
      const std::vector<std::string> args{"--headless", "--quit-after", "2", "--shot", "1:" + name};
      const CliResult full = run_with_file_limit(8, args);
      EXPECT_EQ(full.status, 2) << full.err;
      EXPECT_EQ(full.err, "velvetquarry: cannot write " + name + " (File too large)\n");
      std::vector<std::string> left;
      if (was_there) left.push_back("s.png");
      if (through_link) left.insert(left.begin(), "l.png");
      EXPECT_EQ(entries(tmp.path()), left) << was_there << through_link;
      if (was_there) {
        EXPECT_EQ(vqtest::read_file(target), "before");
      }
      ASSERT_EQ(run_cli(args).status, 0);
      EXPECT_EQ(vqtest::read_file(target).substr(1, 3), "PNG");
      EXPECT_EQ(fs::is_symlink(name), through_link);
      if (was_there) {
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
      }
    }
  // Where there is no file to replace (a pipe) it is written as it comes.
  const CliResult piped = run_cli({"--headless", "--quit-after", "2", "--shot", "1:/dev/stdout"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.substr(1, 3), "PNG");
}

// A recording writes its output and nothing beside it: a link that happens to have the name
// of a file it might use leads nowhere, and the file appears whole.
TEST(Outputs, ARecordingWritesOnlyItsOutput) {
  TempDir tmp;
  const std::string out = tmp.file("demo.mp4"), victim = tmp.file("victim");
  {
    std::FILE* f = std::fopen(victim.c_str(), "wb");
    std::fputs("keep me", f);
    std::fclose(f);
  }
  for (const char* beside : {".video.mkv", ".audio.wav"})
    std::filesystem::create_symlink(victim, out + beside);
  const CliResult r = run_cli({"--record", out, "-GUS", "--quit-after", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(vqtest::read_file(victim), "keep me");
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"demo.mp4", "demo.mp4.audio.wav",
                                                           "demo.mp4.video.mkv", "victim"}));
  const auto probe =
      run_cli({"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", out},
              "/usr/bin/ffprobe");
  EXPECT_EQ(probe.out, "video\naudio\n") << probe.err;
}

// A recording that cannot be made is refused before the show starts, naming the file given,
// and leaves nothing behind; one that fails on the way stops there.
TEST(Outputs, ARecordingThatCannotBeMadeIsSaidWithTheNameGiven) {
  struct Case {
    const char* out;
    const char* says;
    int kb;  // the disk full there (0: not)
  };
  const Case cases[] = {
      {"/nonexistent/x.mp4", "cannot write /nonexistent/x.mp4", 0},
      {"s.gif", "cannot write a video with sound as ", 0},
      {"full.mp4", "cannot write ", 2048},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string out = c.out[0] == '/' ? c.out : tmp.file(c.out);
    const std::vector<std::string> args{
        "--record", out, "-GUS", "--quit-after", "60", "--shot", "50:" + tmp.file("s.png")};
    const CliResult r = c.kb ? run_with_file_limit(c.kb, args) : run_cli(args);
    EXPECT_EQ(r.status, 2) << c.out << ": " << r.err;
    EXPECT_NE(r.err.find(c.says + (c.out[0] == '/' ? "" : out)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".wav"), std::string::npos) << r.err;
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{}) << c.out;
    if (c.kb) {
      EXPECT_NE(r.err.find("s.png not written"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
