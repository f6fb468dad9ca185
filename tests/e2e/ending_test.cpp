// Runs ended from outside: signals, a lost display, an interrupted recording. Each ends in
// time with its status, and what was written is finished and usable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"

namespace {

using vqtest::Child;
using vqtest::TempDir;

constexpr double kGraceSeconds = 1.0;  // a signal ends any run within this

// Waits until `path` holds `text` (the run has got that far); false after `seconds`.
bool wait_for(const std::string& path, const std::string& text, double seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (vqtest::read_file(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The WAV's header says how much it holds, and there is sound in it.
void expect_wav_true_to_its_data(const std::string& path) {
  const std::string b = vqtest::read_file(path);
  ASSERT_GE(b.size(), 44u) << path;
  EXPECT_EQ(le32(b, 40), b.size() - 44) << path;
  EXPECT_EQ(le32(b, 4), b.size() - 8) << path;
  EXPECT_GT(b.size(), 44u + 4 * 4410) << path;
}

// Waits until the file at `path` holds at least `bytes`; false after `seconds`.
bool wait_for_size(const std::string& path, size_t bytes, double seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (vqtest::read_file(path).size() >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits until `text()` holds `what`; false after `seconds`.
template <class Text>
bool wait_for_text(Text text, const std::string& what, double seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (text().find(what) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string last_line(const std::string& path) {
  std::string s = vqtest::read_file(path);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s.substr(s.rfind('\n') + 1);
}

int peak(const std::string& wav, size_t from_frame, size_t to_frame) {
  int p = 0;
  for (size_t i = 44 + 4 * from_frame; i + 1 < 44 + 4 * to_frame && i + 1 < wav.size(); i += 2)
    p = std::max(p, std::abs(int(int16_t(uint16_t(uint8_t(wav[i])) | uint16_t(wav[i + 1]) << 8))));
  return p;
}

TEST(Ending, SignalsEndTheRunInTimeWithTheirStatusAndFilesFinished) {
  struct Case {
    const char* what;
    int sig;
    bool blocked;       // the run waits in an open that sees no check point
    int count;          // signals sent
    const char* after;  // sent once the trace holds this
  };
  const Case cases[] = {
      {"Ctrl+C", SIGINT, false, 1, "\"scene\""},
      {"SIGTERM", SIGTERM, false, 1, "\"scene\""},
      {"SIGPIPE sent from outside", SIGPIPE, false, 1, "\"scene\""},
      {"Ctrl+C in a blocking open", SIGINT, true, 1, nullptr},
      {"Ctrl+C twice", SIGINT, true, 2, nullptr},
      // The machine runs several times faster than the synthesizer: it must not have left
      // a backlog of song to render before the end.
      {"Ctrl+C two minutes into the song", SIGINT, false, 1, "\"name\":\"voxel\""},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string wav = tmp.file("a.wav"), trace = tmp.file("t.jsonl");
    if (c.blocked) mkfifo(wav.c_str(), 0644);  // no reader: opening it to write waits
    Child run({"--headless", "-GUS", "--trace", trace, "--wav", wav});
    if (c.blocked) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } else {
      ASSERT_TRUE(wait_for(trace, c.after)) << c.what;
      // The sound lags the machine by up to 2 s, and more on a busy host as the synthesizer
      // starts: a second of it written, so the fade has sound to end.
      ASSERT_TRUE(wait_for_size(wav, 44 + 4 * 44100)) << c.what;
    }
    for (int i = 0; i < c.count; ++i) run.signal_group(c.sig);
    const auto r = run.wait(kGraceSeconds + 1.5);  // ended, not killed by the wait
    EXPECT_EQ(r.status, 128 + c.sig) << c.what << ": " << r.err;
    if (c.blocked) continue;
    EXPECT_NE(last_line(trace).find("\"ev\":\"exit\""), std::string::npos) << c.what;
    expect_wav_true_to_its_data(wav);
    // The sound ends with its fade, not where the process was stopped, and it has kept up
    // with the machine.
    const std::string b = vqtest::read_file(wav);
    const size_t frames = (b.size() - 44) / 4;
    ASSERT_GT(frames, 8192u) << c.what;
    const int before = peak(b, frames - 8192, frames - 2048), last = peak(b, frames - 8, frames);
    EXPECT_LE(last, before / 20 + 2) << c.what << ": " << before << " before the end";
    const std::string line = last_line(trace);
    const double exit_s = std::stod(line.substr(line.find("\"t\":") + 4)) / 1e9;
    EXPECT_GT(double(frames) / 44100, exit_s - 3) << c.what;
  }
}

// Hundreds of pictures due at once are host work between two check points.
TEST(Ending, CtrlCStopsAQueueOfShots) {
  TempDir tmp;
  std::vector<std::string> args{"--headless"};
  for (int i = 0; i < 400; ++i) args.push_back("--shot=1:" + tmp.file(std::to_string(i) + ".png"));
  Child run(args);
  const std::string first = tmp.file("0.png");
  for (int i = 0; i < 3000 && !std::filesystem::exists(first); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  run.signal_group(SIGINT);
  const auto r = run.wait(kGraceSeconds + 1.5);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.file("399.png")));
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("vqchild-", 0) != 0)  // the test's own
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Ctrl+C keeps what was recorded as a shorter video, once the time for a second press has
// passed; a second press within it, at a person's pace, leaves nothing behind, with the file
// unnamed until it is whole or under a hidden name where the file system cannot do that; a
// run ended before its first picture keeps nothing and says it was interrupted.
TEST(Ending, InterruptedRecordingIsKeptWholeOrNotAtAll) {
  struct Case {
    int presses;
    bool hidden_name;  // as where O_TMPFILE is not to be had
    bool before_pictures;
  };
  const Case cases[] = {
      {1, false, false}, {2, false, false}, {1, true, false}, {2, true, false}, {1, false, true}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.presses) + (c.hidden_name ? " hidden" : "") +
                             (c.before_pictures ? " early" : "");
    TempDir tmp;
    std::filesystem::create_directory(tmp.file("out"));
    const std::string out = tmp.file("out/demo.mp4");
    if (c.hidden_name) setenv("VQ_RECORD_NO_TMPFILE", "1", 1);
    // Early: still on the way to a late start, no picture recorded.
    Child run(c.before_pictures
                  ? std::vector<std::string>{"--record", out, "-GUS", "--start", "320"}
                  : std::vector<std::string>{"--record", out, "-GUS"});
    unsetenv("VQ_RECORD_NO_TMPFILE");
    if (c.before_pictures)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    else  // a few seconds into the show, recorded
      ASSERT_TRUE(wait_for_text([&] { return run.err_so_far(); }, "    3.")) << run.err_so_far();
    for (int i = 0; i < c.presses; ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(600));
      run.signal_group(SIGINT);  // as Ctrl+C in the terminal
    }
    const auto r = run.wait(60);
    EXPECT_EQ(r.status, 128 + SIGINT) << what << ": " << r.err;
    if (c.before_pictures) {
      EXPECT_NE(r.err.find("interrupted before the first picture"), std::string::npos) << r.err;
      EXPECT_EQ(entries(tmp.file("out")), std::vector<std::string>{}) << what;
      continue;
    }
    if (c.presses == 2) {
      EXPECT_EQ(entries(tmp.file("out")), std::vector<std::string>{}) << what;
      continue;
    }
    EXPECT_EQ(entries(tmp.file("out")), std::vector<std::string>{"demo.mp4"}) << what;
    EXPECT_NE(r.err.find("Ctrl+C again to discard it"), std::string::npos) << r.err;
    // The bar ends where the run stopped, a few seconds in, never drawn full.
    EXPECT_NE(r.err.find("recording ["), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("recording [" + std::string(40, '#')), std::string::npos) << r.err;
    const auto probe = vqtest::run_cli({"-v", "error", "-show_entries",
                                        "format=duration:stream=codec_type", "-of", "csv=p=0", out},
                                       "/usr/bin/ffprobe");
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_NE(probe.out.find("video"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("audio"), std::string::npos) << probe.out;
  }
}

// A SIGPIPE sent to a recording ends it as the other signals do: kept, shorter.
TEST(Ending, ASigpipeFromOutsideEndsARecordingWithItKept) {
  TempDir tmp;
  const std::string out = tmp.file("demo.mp4");
  Child run({"--record", out, "-GUS"});
  ASSERT_TRUE(wait_for_text([&] { return run.err_so_far(); }, "    3.")) << run.err_so_far();
  run.signal(SIGPIPE);
  const auto r = run.wait(60);
  EXPECT_EQ(r.status, 128 + SIGPIPE) << r.err;
  const auto probe =
      vqtest::run_cli({"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", out},
                      "/usr/bin/ffprobe");
  EXPECT_EQ(probe.out, "video\naudio\n") << probe.err;
}

// The X server goes away under the window: a host error, not Xlib's own exit.
TEST(Ending, LostDisplayIsAHostErrorWithTheFilesFinished) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  TempDir tmp;
  Child x({"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "/usr/bin/Xvfb");
  std::string display;
  for (int i = 0; i < 500 && display.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    display = x.out_so_far();
  }
  ASSERT_NE(display.find('\n'), std::string::npos) << "Xvfb did not start";
  display = ":" + display.substr(0, display.find('\n'));
  const std::string wav = tmp.file("a.wav"), trace = tmp.file("t.jsonl");
  setenv("DISPLAY", display.c_str(), 1);
  Child run({"-GUS", "--trace", trace, "--wav", wav});
  unsetenv("DISPLAY");
  ASSERT_TRUE(wait_for(trace, "\"scene\"")) << run.err_so_far();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x.signal(SIGTERM);
  const auto r = run.wait(10);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("lost the display"), std::string::npos) << r.err;
  EXPECT_NE(last_line(trace).find("\"ev\":\"exit\""), std::string::npos) << last_line(trace);
  expect_wav_true_to_its_data(wav);
}

}  // namespace
