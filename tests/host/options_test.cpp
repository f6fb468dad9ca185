// Times on the command line: seconds, or a scene's name for where its slot begins or ends.
#include "host/options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, StartAndQuitAfterTakeSecondsOrASceneName) {
  struct Case {
    const char* option;
    const char* value;
    double seconds;  // negative: refused
  };
  // One name gives two times: eye is 26.6 under --start but 47.5 under --quit-after. Names must
  // match whole and in case, so Zoom and zoom2 are refused.
  const Case cases[] = {
      {"--start", "12.5", 12.5},          {"--start", "morph", 0},
      {"--start", "eye", 26.6},           {"--quit-after", "eye", 47.5},
      {"--start", "flamscrl", 47.8},      {"--quit-after", "flamscrl", 63.405},
      {"--start", "zoom", 69.05},         {"--quit-after", "zoom", 121},
      {"--start", "voxel", 121},          {"--start", "dune", 245.5},
      {"--quit-after", "surface", 326.2}, {"--start", "Zoom", -1},
      {"--quit-after", "zoom2", -1},      {"--start", "", -1},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a time set by an earlier one cannot pass for this one's.
    host::Options o;
    const auto err = host::parse_options({c.option, c.value}, o);
    // The std::string makes this compare text rather than pointers.
    const std::optional<double>& got = std::string(c.option) == "--start" ? o.start : o.quit_after;
    if (c.seconds < 0) {
      ASSERT_TRUE(err.has_value()) << c.option << " " << c.value;
      EXPECT_NE(err->find("scene's name"), std::string::npos) << *err;
      continue;
    }
    ASSERT_FALSE(err.has_value()) << *err;
    // Zero is a valid time (morph starts there), so presence is checked apart from the value, and
    // before it is read.
    ASSERT_TRUE(got.has_value());
    EXPECT_DOUBLE_EQ(*got, c.seconds) << c.option << " " << c.value;
  }
}

}  // namespace
