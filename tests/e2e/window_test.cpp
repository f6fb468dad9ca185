// The window's own keys, typed into a real window on a virtual X display: scene steps start
// the show again at a scene (the title says which while it gets there), Ctrl+Q ends the run;
// the last screen stays until a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"

namespace {

using vqtest::Child;

std::string xdotool(const std::vector<std::string>& args) {
  const auto r = vqtest::run_cli(args, "/usr/bin/xdotool", 10);
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Polls `what` every 10 ms until it holds; false after `seconds`.
template <class F>
bool eventually(F what, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (what()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A virtual X display for the runs started meanwhile, without sound.
class VirtualDisplay {
 public:
  VirtualDisplay()
      : x_({"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
           "/usr/bin/Xvfb") {
    std::string display;
    started_ = eventually(
        [&] {
          display = x_.out_so_far();
          return display.find('\n') != std::string::npos;
        },
        5);
    display = ":" + display.substr(0, display.find('\n'));
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL unloads its D-Bus library on the way out with that library's blocks still held,
    // which a sanitizer build would report as our leak.
    const char* asan = std::getenv("ASAN_OPTIONS");
    had_asan_ = asan != nullptr;
    asan_before_ = asan ? asan : "";
    setenv("ASAN_OPTIONS", (asan_before_ + ":detect_leaks=0").c_str(), 1);
  }
  ~VirtualDisplay() {
    unsetenv("DISPLAY");
    unsetenv("SDL_AUDIODRIVER");
    if (had_asan_)
      setenv("ASAN_OPTIONS", asan_before_.c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
  }
  bool started() const { return started_; }
  // The run's window once it is mapped (the keys would go to no window before), focused.
  static std::string window() {
    std::string win;
    if (!eventually(
            [&] {
              win = xdotool({"search", "--onlyvisible", "--name", "^VelvetQuarry"});
              return !win.empty();
            },
            10))
      return "";
    win = win.substr(0, win.find('\n'));
    xdotool({"windowfocus", "--sync", win});
    return win;
  }

 private:
  Child x_;
  bool started_ = false, had_asan_ = false;
  std::string asan_before_;
};

bool have_display_tools() {
  return access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0;
}

TEST(Window, SceneKeysStartTheShowAgainAtAScene) {
  if (!have_display_tools()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  vqtest::TempDir tmp;
  VirtualDisplay x;
  ASSERT_TRUE(x.started()) << "Xvfb did not start";
  const std::string zoom = tmp.file("zoom.png");
  Child run({"-GUS", "--shot", "70:" + zoom});
  const std::string win = VirtualDisplay::window();
  ASSERT_NE(win, "") << run.err_so_far();
  auto title_says = [&](const std::string& s) {
    return eventually(
        [&] {
          return xdotool({"getwindowname", win}).find(s) != std::string::npos;
        },
        20);
  };
  // From the morph three scenes on: the zoom, shown on the real clock from its start.
  xdotool({"key", "ctrl+Next", "ctrl+Next", "ctrl+Next"});
  EXPECT_TRUE(title_says("on the way to zoom"));
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(zoom); }, 20)) << run.err_so_far();
  EXPECT_TRUE(eventually([&] { return xdotool({"getwindowname", win}) == "VelvetQuarry"; }, 20));
  // And one back.
  xdotool({"key", "ctrl+Prior"});
  EXPECT_TRUE(title_says("on the way to flamscrl"));
  xdotool({"key", "ctrl+q"});
  const auto r = run.wait(10);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("Thanks for watching"), std::string::npos);  // ended, not finished
}

// When the program ends by itself the window keeps its last text screen until a key: the
// speed figure's, as soon to reach as any (the farewell's is held the same way).
TEST(Window, KeepsTheLastScreenUntilAKey) {
  if (!have_display_tools()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  VirtualDisplay x;
  ASSERT_TRUE(x.started()) << "Xvfb did not start";
  Child run({"-S"});
  const std::string win = VirtualDisplay::window();
  ASSERT_NE(win, "") << run.err_so_far();
  ASSERT_TRUE(
      eventually([&] { return run.out_so_far().find("Relative speed") != std::string::npos; }, 20))
      << run.err_so_far();
  EXPECT_TRUE(eventually(
      [&] {
        return xdotool({"getwindowname", win}).find("the end") != std::string::npos;
      },
      20))
      << "the window went with the program";
  xdotool({"key", "--window", win, "shift"});  // a modifier alone is no key to end on
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(xdotool({"search", "--onlyvisible", "--name", "^VelvetQuarry"}), win);
  xdotool({"key", "space"});
  const auto r = run.wait(10);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
