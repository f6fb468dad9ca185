// The morph scene on the virtual clock: its end on the song clock and its last picture.
#include <gtest/gtest.h>

#include <vector>

#include "machine/driverstate.h"
#include "picture/picture_support.h"
#include "scenes/picture/morph.h"
#include "video/xgraf.h"

namespace {

using vqtest::picture::DataCopy;
using vqtest::picture::point_file;
using vqtest::picture::read_bytes;
using vqtest::picture::screen;

// The window as the last picture of a point file leaves it: later points cover earlier ones.
std::vector<uint8_t> last_picture(const std::vector<uint8_t>& file) {
  const uint32_t ant = file[0], pix = uint32_t(file[1] | file[2] << 8);
  const uint8_t* p = file.data() + 3 + ant * 3 * pix;
  std::vector<uint8_t> window(256 * 200, 0);
  for (uint32_t i = 0; i < pix; ++i)
    if (p[3 * i + 1] < 200) window[p[3 * i + 1] * 256 + p[3 * i]] = p[3 * i + 2];
  return window;
}

void expect_window(pc::Machine& m, const std::vector<uint8_t>& want) {
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 256; ++x)
      wrong += screen(m, uint16_t(320 * y + 32 + x)) != want[y * 256 + x];
  EXPECT_EQ(wrong, 0) << "pixels of the window differ from the last picture";
}

struct Machine {
  const char* profile;
  int16_t relspeed;
};

class MorphScene : public vqtest::ProgramTest, public ::testing::WithParamInterface<Machine> {
 protected:
  MorphScene() : ProgramTest(vqtest::virtual_config(GetParam().profile)) {}
};

TEST_P(MorphScene, EndsAt21000WithTheLastPictureShown) {
  vq::relspeed = GetParam().relspeed;
  vq::mode13();  // as the calibration leaves it
  vq::morph();
  // The last wait ends on the first tick past the end of the tenth share.
  EXPECT_GE(song(), 20999);
  EXPECT_LE(song(), 21009);
  expect_window(m, last_picture(read_bytes(vqtest::data_dir() + "/VELQUARY.017")));
}

INSTANTIATE_TEST_SUITE_P(Machines, MorphScene,
                         ::testing::Values(Machine{"vlb", 400}, Machine{"isa16", 100},
                                           Machine{"vlb", 1}),
                         [](const auto& info) {
                           return std::string(info.param.profile) + "_" +
                                  std::to_string(info.param.relspeed);
                         });

// A point file of one transition: three points, the last two ending on the same pixel.
struct OneTransitionData {
  OneTransitionData() {
    file =
        point_file({{5, 5, 1, 250, 190, 2, 100, 100, 3}, {30, 40, 200, 77, 88, 10, 77, 88, 11}}, 3);
    data.put("VELQUARY.017", file);
  }
  DataCopy data;
  std::vector<uint8_t> file;
};

class MorphOneTransition : public OneTransitionData, public vqtest::ProgramTest {
 protected:
  MorphOneTransition() : ProgramTest(config(data.path())) {}
  static pc::MachineConfig config(const std::string& dir) {
    pc::MachineConfig c = vqtest::virtual_config();
    c.data_dir = dir;
    return c;
  }
};

TEST_F(MorphOneTransition, TakesTwoSharesAndTheLaterPointWins) {
  vq::relspeed = 400;
  vq::mode13();
  const int32_t before = song();
  vq::morph();
  // Two of ten shares of (21000 - e), e being the start after the palette's 48 retraces.
  const int32_t e_lo = before + 600, e_hi = before + 800;
  EXPECT_GE(song(), 4200 + 0.8 * e_lo);
  EXPECT_LE(song(), 4200 + 0.8 * e_hi + 9);
  EXPECT_EQ(screen(m, 320 * 88 + 32 + 77), 11);
  expect_window(m, last_picture(file));
}

}  // namespace
