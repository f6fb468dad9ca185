// The terrain renderer: row tables, the tile table, the window kept up to date from the tiled
// world, the row sampler and the perspective drawing, each against the slow rule.
#include "scenes/terrain/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "machine/driverstate.h"
#include "scenes/terrain/asmdraw.h"
#include "support/fixture.h"
#include "terrain/terrain_support.h"
#include "video/xgraf.h"

namespace {

using vqtest::terrain::random_world;
using vqtest::terrain::striped_world;
using vqtest::terrain::world_cell;

// The drawn page as 320 x 240 pixels.
std::vector<uint8_t> page(pc::Machine& m, uint16_t seg) {
  std::vector<uint8_t> p(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      p[size_t(y * 320 + x)] =
          m.vga().plane_byte(x & 3, uint16_t((seg - 0xA000) * 16 + y * 80 + x / 4));
  return p;
}

class Model : public vqtest::ProgramTest {
 protected:
  Model() { vq::modex(0); }
  // A model whose world is `file`, view 0 chosen.
  void make(const std::vector<uint8_t>& file) {
    model = std::make_unique<vq::model_C>();
    model->camangle(0);
    std::memcpy(model->map.ptr, file.data(), 65536);
    world = file;
  }
  // Every cell of camera 0's window against the world, for the window with corner (cx, cy).
  int wrong_cells(int32_t cx, int32_t cy) const {
    int wrong = 0;
    const uint8_t* w = model->cam[0].area.ptr;
    for (int y = cy; y < cy + 256; ++y)
      for (int x = cx; x < cx + 256; ++x)
        wrong += w[(y & 255) * 256 + (x & 255)] != world_cell(world, x, y);
    return wrong;
  }
  // 8.8 position whose window has corner (cx, cy).
  static int32_t pos(int32_t c) { return c * 256 + 32768; }
  std::unique_ptr<vq::model_C> model;
  std::vector<uint8_t> world;
};

TEST_F(Model, RowTablesFollowTheViewsGeometry) {
  make(random_world(1));
  const uint16_t* v0 = model->allwlen;
  EXPECT_EQ(v0[0], 14637);
  EXPECT_EQ(v0[239], 65535);
  EXPECT_NEAR(model->maxilen[0], 31340.45, 0.01);
  EXPECT_EQ(model->minilen[0], 7000);
  for (int i = 1; i < 240; ++i) ASSERT_GT(v0[i], v0[i - 1]) << "row " << i;
  // Distance 7000 x 2885 / (2885 - count x 2250 / 240) as a share of the farthest.
  for (int count : {0, 60, 120, 200, 238})
    EXPECT_NEAR(v0[count], 7000.0 * 2885 / (2885 - count * 2250.0 / 240) / 31340.45 * 65535.99, 1)
        << count;
  // Views 1 and 2 fill 110 and 88 rows; the rest read as distance 0.
  const uint16_t* v1 = model->allwlen + 240;
  const uint16_t* v2 = model->allwlen + 480;
  EXPECT_EQ(v1[109], 65535);
  EXPECT_EQ(v2[87], 65535);
  for (int i = 110; i < 240; ++i) ASSERT_EQ(v1[i], 0) << i;
  for (int i = 88; i < 240; ++i) ASSERT_EQ(v2[i], 0) << i;
  EXPECT_EQ(model->cam[0].maxl, model->maxilen[0]);
  EXPECT_EQ(model->cam[0].wlen, model->allwlen);
  EXPECT_EQ(model->cam[1].camz, 4485);
}

TEST_F(Model, TileTableAddressesEachTilesTopLeftCell) {
  make(random_world(2));
  for (int t = 0; t < 256; ++t)
    ASSERT_EQ(vq::SWAPT[t], 0xC000 + (t % 32) * 8 + (t / 32) * 2048) << t;
  EXPECT_EQ(vq::SWAPT[255] + 7 * 256 + 7, 65535);  // the last cell of the store
}

TEST_F(Model, RowAndColumnCopiesMatchTheWorldAtEveryOffsetWithinATile) {
  make(random_world(3));
  vq::MAPSEG = model->map.ptr;
  vq::WINSEG = model->cam[0].area.ptr;
  // Starts on a tile boundary (32 tiles per row) and inside one (33), wrapping in the window.
  for (int off : {0, 1, 3, 7, 8, 13}) {
    const int x = 1000 + off, y = 600 + off;
    std::memset(vq::WINSEG, 0xEE, 65536);
    vq::SWX = uint16_t(x);
    vq::SWY = uint16_t(y);
    vq::hswap();
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(vq::WINSEG[(y & 255) * 256 + ((x + i) & 255)], world_cell(world, x + i, y))
          << "row from x " << x << " cell " << i;
    vq::vswap();
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(vq::WINSEG[((y + i) & 255) * 256 + (x & 255)], world_cell(world, x, y + i))
          << "column from y " << y << " cell " << i;
    // Nothing outside that row and column.
    int touched = 0;
    for (int i = 0; i < 65536; ++i) touched += vq::WINSEG[i] != 0xEE;
    EXPECT_LE(touched, 511) << off;
  }
}

TEST_F(Model, WindowFollowsMovesCopyingOnlyWhatEnters) {
  make(random_world(4));
  struct Case {
    const char* name;
    int dx, dy;  // move in 8.8 units
    int copied;  // cells rewritten, -1: the whole window
  };
  const Case cases[] = {
      {"under one cell", 200, 255, 0},
      {"one cell right", 256, 0, 256},
      {"one cell up", 0, -256, 256},
      {"diagonal", 256, 256, 511},
      {"three cells left", -3 * 256, 0, 768},
      {"300 cells on", 300 * 256, 40 * 256, -1},
      {"300 cells back", -300 * 256, -200 * 256, -1},
  };
  for (const Case& c : cases) {
    const int32_t cx = 800, cy = 500;
    model->setpos(0, pos(cx), pos(cy));
    ASSERT_EQ(wrong_cells(cx, cy), 0);
    uint8_t* w = model->cam[0].area.ptr;
    std::memset(w, 0xEE, 65536);
    vq::cam_C& cam = model->cam[0];
    model->swapmap(w, pos(cx) + c.dx, pos(cy) + c.dy, cam.lastx, cam.lasty);
    const int32_t nx = cx + c.dx / 256, ny = cy + c.dy / 256;
    EXPECT_EQ(cam.lastx, nx) << c.name;
    EXPECT_EQ(cam.lasty, ny) << c.name;
    int copied = 0;
    for (int i = 0; i < 65536; ++i) copied += w[i] != 0xEE;
    if (c.copied >= 0) {
      EXPECT_EQ(copied, c.copied) << c.name;
    } else {
      EXPECT_EQ(wrong_cells(nx, ny), 0) << c.name;
    }
  }
  // After a load no window is valid: the first update fills all of it.
  model->load("VELQUARY.NOT");  // missing: the world reads as cell 0
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(model->map.ptr[i], 0);
  std::memcpy(model->map.ptr, world.data(), 65536);
  EXPECT_EQ(model->cam[0].lastx, -1000000);
  vq::cam_C& cam = model->cam[0];
  model->swapmap(cam.area.ptr, pos(100), pos(200), cam.lastx, cam.lasty);
  EXPECT_EQ(wrong_cells(100, 200), 0);
}

TEST_F(Model, PositionsOutsideTheWorldAreHeldAtItsEdge) {
  make(random_world(5));
  struct Case {
    int32_t x, y, cx, cy;
  };
  const Case cases[] = {{0, 0, 0, 0},
                        {-5000000, 40000000, 0, 1280},
                        {491520 + 1, 360448 + 1, 1792, 1280},
                        {2000000000, -2000000000, 1792, 0}};
  vq::relspeed = 400;
  model->cam[0].angle = 1000;
  for (const Case& c : cases) {
    model->setpos(0, c.x, c.y);
    EXPECT_EQ(model->cam[0].lastx, c.cx);
    EXPECT_EQ(model->cam[0].lasty, c.cy);
    EXPECT_EQ(wrong_cells(c.cx, c.cy), 0);
    // The drawing too: from the edge, as if asked for the nearest position inside.
    const int32_t inx = c.cx * 256 + 32768, iny = c.cy * 256 + 32768;
    model->drawover(inx, iny);
    const std::vector<uint8_t> inside = page(m, model->screenseg);
    vq::cam_C& cam = model->cam[0];
    model->setpos(0, 400 * 256, 300 * 256);
    model->swapmap(cam.area.ptr, c.x, c.y, cam.lastx, cam.lasty);
    EXPECT_EQ(cam.lastx, c.cx);
    EXPECT_EQ(cam.lasty, c.cy);
    EXPECT_EQ(wrong_cells(c.cx, c.cy), 0);
    model->setpos(0, c.x + 5000, c.y - 5000);
    model->drawover(c.x, c.y);
    EXPECT_EQ(model->cam[0].lastx, c.cx);
    EXPECT_EQ(model->cam[0].lasty, c.cy);
    EXPECT_EQ(wrong_cells(c.cx, c.cy), 0);
    EXPECT_TRUE(page(m, model->screenseg) == inside) << c.x << "," << c.y;
  }
}

TEST_F(Model, Draw80SamplesTheWindowAlongTheRowFromItsCentre) {
  make(random_world(6));
  std::mt19937 rng(7);
  const uint8_t* win = model->cam[0].area.ptr;
  for (int i = 0; i < 65536; ++i) model->cam[0].area.ptr[i] = uint8_t(rng());
  for (int k = 0; k < 20; ++k) {
    const uint16_t u = uint16_t(rng()), v = uint16_t(rng()), du = uint16_t(rng()),
                   dv = uint16_t(rng());
    const int plane = k % 4, row = int(rng() % 240);
    const uint16_t seg = uint16_t(0xA000 + 0x4B0 * (k % 3));
    vq::mapmask(uint8_t(1 << plane));
    vq::DRWIN = win;
    vq::DRU = u;
    vq::DRV = v;
    vq::DRDU = du;
    vq::DRDV = dv;
    vq::DRSEG = seg;
    vq::DROFF = uint16_t(row * 80 + 39);
    vq::draw80();
    EXPECT_EQ(vq::DROFF, row * 80 + 39 + 80);
    for (int b = 0; b < 80; ++b) {
      const uint16_t ub = uint16_t(u + (b - 39) * du), vb = uint16_t(v + (b - 39) * dv);
      const uint16_t at = uint16_t((seg - 0xA000) * 16 + row * 80 + b);
      ASSERT_EQ(m.vga().plane_byte(plane, at), win[(vb >> 8) * 256 + (ub >> 8)])
          << "case " << k << " column " << b;
    }
  }
}

TEST_F(Model, HeadingZeroLooksAlongPlusXAnd4096AlongMinusX) {
  make(striped_world());  // cell (x, y) = x / 8
  vq::relspeed = 400;
  const int32_t x = 1000 * 256, y = 700 * 256;
  model->setpos(0, x, y);
  for (uint16_t heading : {uint16_t(0), uint16_t(4096)}) {
    model->cam[0].angle = heading;
    model->drawover(x, y);
    const std::vector<uint8_t> p = page(m, model->screenseg);
    // Each row is one line across the ground at one x: a single colour.
    for (int r = 0; r < 240; ++r)
      for (int c = 1; c < 320; ++c) ASSERT_EQ(p[size_t(r * 320 + c)], p[size_t(r * 320)]) << r;
    // The top row is the farthest: about 82 cells ahead of the position, the bottom one 13
    // behind it (the eye stands a third of the view behind).
    const int ahead = heading == 0 ? 1 : -1;
    EXPECT_NEAR(p[0], (1000 + ahead * 82) / 8, 1) << heading;
    EXPECT_NEAR(p[239 * 320], (1000 - ahead * 13) / 8, 1) << heading;
  }
}

TEST_F(Model, SlowMachinesDrawEachSampleOnTwoPixels) {
  make(random_world(8));
  model->setpos(0, 900 * 256, 600 * 256);
  model->cam[0].angle = 700;
  for (int speed : {199, 200}) {
    vq::relspeed = int16_t(speed);
    model->drawover(900 * 256, 600 * 256);
    const std::vector<uint8_t> p = page(m, model->screenseg);
    int pairs = 0;
    for (int i = 0; i < 320 * 240; i += 2) pairs += p[size_t(i)] == p[size_t(i) + 1];
    if (speed < 200)
      EXPECT_EQ(pairs, 160 * 240);
    else
      EXPECT_LT(pairs, 160 * 240 * 9 / 10) << "every pixel column sampled on its own";
  }
}

// Each plane samples its own point along the row: a quarter, a half and three quarters of a
// byte column's step on from plane 0 (on slow machines planes 0-1 and 2-3 share the first and
// the half). Looking along +x over ground whose cell is its row's number, a sample shows the
// high byte of its 8.8 position across the row.
TEST_F(Model, EachPlaneSamplesItsShareOfTheStepAlongTheRow) {
  std::vector<uint8_t> rows(65536, 0);
  for (int ty = 0; ty < 192; ++ty)
    for (int tx = 0; tx < 256; ++tx) rows[size_t(ty * 256 + tx)] = uint8_t(ty % 32);
  for (int t = 0; t < 32; ++t)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) rows[size_t(49152 + r * 256 + 8 * t + c)] = uint8_t(8 * t + r);
  make(rows);
  const int32_t x = 1000 * 256 + 31, y = 700 * 256 + 77;
  model->setpos(0, x, y);
  model->cam[0].angle = 0;
  struct Case {
    int relspeed;
    int div[4];  // of each plane: the row's side length over this, 0 for none
  };
  for (const Case& c : {Case{400, {0, 320, 160, 107}}, Case{199, {0, 0, 160, 160}}}) {
    vq::relspeed = int16_t(c.relspeed);
    model->drawover(x, y);
    const std::vector<uint8_t> p = page(m, model->screenseg);
    for (int i = 0; i < 240; ++i) {
      const int32_t side = int32_t(model->cam[0].wlen[i]) * 32767 / 65536;
      const int32_t step = side / 80;
      for (int px = 0; px < 320; ++px) {
        const int plane = px % 4, b = px / 4;
        const int32_t off = c.div[plane] ? side / c.div[plane] : 0;
        const uint16_t v = uint16_t(y + off + (b - 39) * step);
        ASSERT_EQ(p[size_t((239 - i) * 320 + px)], v >> 8)
            << "relspeed " << c.relspeed << ", table entry " << i << ", pixel " << px;
      }
    }
  }
}

TEST_F(Model, PagesRotateThroughThreeOffsets) {
  make(random_world(9));
  std::vector<uint16_t> starts;
  m.on_port_write = [&](uint16_t port, uint8_t v) {
    static uint8_t index = 0;
    if (port == 0x3D4) index = v;
    if (port == 0x3D5 && index == 0x0C) starts.push_back(uint16_t(v << 8));
  };
  const uint16_t segs[] = {0xA4B0, 0xA960, 0xA000, 0xA4B0};
  for (int k = 0; k < 4; ++k) {
    model->newpage();
    EXPECT_EQ(model->screenseg, segs[k]);
    EXPECT_EQ(model->pageno, (k + 1) % 3);
  }
  m.on_port_write = nullptr;
  EXPECT_EQ(starts, (std::vector<uint16_t>{0x0000, 0x4B00, 0x9600, 0x0000}));
}

}  // namespace
