// The window's own keys, typed into a real window on a virtual X display: scene steps start
// the show again at a scene (the title says which while it gets there), Ctrl+Q ends the run.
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

TEST(Window, SceneKeysStartTheShowAgainAtAScene) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  vqtest::TempDir tmp;
  Child x({"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "/usr/bin/Xvfb");
  std::string display;
  ASSERT_TRUE(eventually(
      [&] {
        display = x.out_so_far();
        return display.find('\n') != std::string::npos;
      },
      5))
      << "Xvfb did not start";
  display = ":" + display.substr(0, display.find('\n'));
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // SDL unloads its D-Bus library on the way out with that library's blocks still held, which
  // a sanitizer build would report as our leak.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_before = asan ? asan : "";
  setenv("ASAN_OPTIONS", (asan_before + ":detect_leaks=0").c_str(), 1);
  const std::string zoom = tmp.file("zoom.png");
  Child run({"-GUS", "--shot", "70:" + zoom});
  std::string win;
  ASSERT_TRUE(eventually(
      [&] {
        // Mapped, or the keys below would go to no window.
        win = xdotool({"search", "--onlyvisible", "--name", "^VelvetQuarry"});
        return !win.empty();
      },
      10))
      << run.err_so_far();
  win = win.substr(0, win.find('\n'));
  xdotool({"windowfocus", "--sync", win});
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
  unsetenv("DISPLAY");
  unsetenv("SDL_AUDIODRIVER");
  if (asan)
    setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("Thanks for watching"), std::string::npos);  // ended, not finished
}

}  // namespace
