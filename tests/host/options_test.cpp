// Times on the command line: seconds, or a scene's name (where it begins or ends).
#include "host/options.h"

#include <gtest/gtest.h>

namespace {

// Parses one option and its value per row into fresh options, then checks the field that option
// fills for a scene index or seconds, or expects a refusal that mentions a scene's name.
TEST(Options, StartAndQuitAfterTakeSecondsOrASceneName) {
  struct Case {
    const char* option;
    const char* value;
    int scene;       // -1: seconds
    double seconds;  // negative: refused
  };
  // Names match by case: "zoom" is scene 3 but "Zoom" is refused, as are an empty value, -1 and
  // 1e7.
  const Case cases[] = {
      {"--start", "12.5", -1, 12.5},     {"--quit-after", "0", -1, 0},
      {"--start", "morph", 0, 0},        {"--quit-after", "eye", 1, 0},
      {"--start", "flamscrl", 2, 0},     {"--start", "zoom", 3, 0},
      {"--quit-after", "surface", 7, 0}, {"--start", "Zoom", -1, -1},
      {"--quit-after", "zoom2", -1, -1}, {"--start", "", -1, -1},
      {"--start", "-1", -1, -1},         {"--start", "1e7", -1, -1},
  };
  for (const Case& c : cases) {
    host::Options o;
    const auto err = host::parse_options({c.option, c.value}, o);
    const auto& got = std::string(c.option) == "--start" ? o.start : o.quit_after;
    if (c.seconds < 0) {
      ASSERT_TRUE(err.has_value()) << c.option << " " << c.value;
      EXPECT_NE(err->find("scene's name"), std::string::npos) << *err;
      continue;
    }
    ASSERT_FALSE(err.has_value()) << *err;
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->scene, c.scene) << c.option << " " << c.value;
    // The 0 seconds in a scene's row only marks it as accepted, so it is not compared.
    if (c.scene < 0) {
      EXPECT_DOUBLE_EQ(got->seconds, c.seconds) << c.option << " " << c.value;
    }
  }
}

}  // namespace
