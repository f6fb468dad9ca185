// Clips: a recording from --start to --quit-after, its sound with it, and the progress bar
// ended full on its own line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"

namespace {

// Video and audio durations in seconds, as ffprobe reads them.
std::pair<double, double> durations(const std::string& path) {
  const auto p = vqtest::run_cli(
      {"-v", "error", "-show_entries", "stream=codec_type,duration", "-of", "csv=p=0", path},
      "/usr/bin/ffprobe");
  double video = -1, audio = -1;
  size_t at = 0;
  while (at < p.out.size()) {
    const size_t nl = p.out.find('\n', at);
    const std::string line = p.out.substr(at, nl - at);
    at = nl == std::string::npos ? p.out.size() : nl + 1;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    (line.substr(0, comma) == "video" ? video : audio) = std::stod(line.substr(comma + 1));
  }
  return {video, audio};
}

TEST(Record, AClipRunsFromStartToQuitAfterWithItsSound) {
  struct Case {
    std::vector<std::string> args;
    double seconds;  // of video: song seconds times 0.9972
  };
  const Case cases[] = {
      {{"--start", "3", "--quit-after", "5"}, 2 * 0.9972},
      {{"--start", "eye", "--quit-after", "28.6"}, 2 * 0.9972},
  };
  for (const Case& c : cases) {
    vqtest::TempDir tmp;
    std::vector<std::string> args{"--record", tmp.file("clip.mp4"), "-GUS"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = vqtest::run_cli(args);
    ASSERT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    const auto [video, audio] = durations(tmp.file("clip.mp4"));
    EXPECT_NEAR(video, c.seconds, 0.1) << c.args[1];
    EXPECT_NEAR(audio, video, 0.3) << c.args[1];
    // The bar's last drawing is full and ends its line; nothing follows it there.
    const std::string last = r.err.substr(r.err.rfind('\r') + 1);
    EXPECT_EQ(last.rfind("recording [" + std::string(40, '#') + "]", 0), 0u) << r.err;
    EXPECT_EQ(last.back(), '\n');
    EXPECT_EQ(r.out.find("Thanks for watching"), std::string::npos) << r.out;
  }
}

}  // namespace
