// The dive's end as the program shows it: its last pictures, then a dark screen while the
// landscape sets itself up, never the last picture squashed into the top half of the screen in
// the landscape's colours.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/fixture.h"

namespace {

TEST(ZoomFinale, TheLastPictureGivesWayToADarkScreenUntilTheLandscapeDraws) {
  vqtest::TempDir dir;
  struct Shot {
    double at;
    bool dive;  // the dive's picture, else one colour over the whole screen
  };
  const Shot shots[] = {{120.9, true}, {121.1, false}, {121.4, false}, {121.7, false}};
  std::vector<std::string> args = {"--headless", "--start", "120.5", "--quit-after", "121.8"};
  for (const Shot& s : shots)
    args.insert(args.end(), {"--picture",
                             std::to_string(s.at) + ":" + dir.file(std::to_string(s.at) + ".png")});
  ASSERT_EQ(vqtest::run_cli(args).status, 0);
  for (const Shot& s : shots) {
    host::Indexed p;
    ASSERT_TRUE(host::read_indexed_png(dir.file(std::to_string(s.at) + ".png"), p)) << s.at;
    const std::set<uint8_t> colours(p.pixels.begin(), p.pixels.end());
    if (s.dive) {
      EXPECT_GT(colours.size(), 40u) << s.at;
      continue;
    }
    EXPECT_EQ(colours, std::set<uint8_t>{0}) << s.at;
    // Colour 0 is the landscape's darkest (the palette here has 8 bits a component).
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += p.rgb[c];
    EXPECT_LE(sum, 3 * 40) << s.at;
  }
}

}  // namespace
