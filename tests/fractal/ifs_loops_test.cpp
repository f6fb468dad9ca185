// The fractal tree's branch drawer and its trees, against plain per-point rules.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "scenes/fractal/asmifs.h"
#include "scenes/fractal/ifs.h"

namespace {

namespace a = vq::asmifs;

struct Branch {
  uint16_t x, y;
  int16_t dx, dy;
  uint16_t len;
  uint8_t lev;
  uint16_t sk;
};

// The rule, point by point in plane coordinates: colour 128 + level over a 2 x 2 square
// (a single pixel for twigs), then the shadow ORed h rows down and h columns right.
void reference(std::vector<uint8_t>& p, Branch b, uint16_t& ex, uint16_t& ey) {
  auto at = [&](int col, int row) -> uint8_t& { return p[(row * 256 + col) & 0xFFFF]; };
  for (int i = 0; i < b.len / 256; ++i) {
    const int X = b.x >> 8, Y = b.y >> 8, h = b.sk & 0xFF;
    const int size = b.lev == 7 ? 1 : 2;
    for (int r = 0; r < size; ++r)
      for (int c = 0; c < size; ++c) at(X + c, Y + r) = uint8_t(128 + b.lev);
    for (int r = 0; r < size; ++r)
      for (int c = 0; c < size; ++c) at(X + c + h, Y + r + h) |= 0x40;
    b.x = uint16_t(b.x + b.dx);
    b.y = uint16_t(b.y + b.dy);
  }
  ex = b.x;
  ey = b.y;
}

void run(std::vector<uint8_t>& p, const Branch& b) {
  a::segptr = p.data();
  a::ifsx = b.x;
  a::ifsy = b.y;
  a::ifsdx = b.dx;
  a::ifsdy = b.dy;
  a::ifslen = b.len;
  a::ifslev = b.lev;
  a::skheight = b.sk;
  a::asmifs();
}

TEST(IfsLoops, BranchDrawerFollowsThePointRule) {
  struct Case {
    const char* name;
    Branch b;
  };
  const Case cases[] = {
      {"shorter than one pixel draws nothing", {0x4080, 0x3080, 256, 0, 255, 0, 0x0303}},
      {"one pixel, level 7", {0x4000, 0x3000, 256, 0, 256, 7, 0x0303}},
      {"square wraps from x = 255 to the next row", {0xFF00, 0x1000, 0, 256, 0x300, 2, 0x0202}},
      {"shadow wraps past x = 255", {0xFD00, 0x1000, 0, 256, 0x300, 2, 0x0505}},
      {"plane's end wraps to its top", {0xFF00, 0xFE00, 0, 256, 0x400, 0, 0x0707}},
      {"shadow at height 0 falls on the branch", {0x2000, 0x2000, 181, 181, 0x1000, 3, 0}},
      {"twig at height 0", {0x2000, 0x2000, -256, 0, 0x800, 7, 0}},
      {"steps leftward and up wrap", {0x0180, 0x0180, -300, -200, 0x1B00, 1, 0x0404}},
      {"only the shadow passes the plane's end", {0x1000, 0xF800, 0, 256, 0x600, 2, 0x0505}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> want(65536, 7), got(65536, 7);
    uint16_t ex, ey;
    reference(want, c.b, ex, ey);
    run(got, c.b);
    EXPECT_TRUE(got == want) << c.name;
    EXPECT_EQ(a::ifsx, ex) << c.name;
    EXPECT_EQ(a::ifsy, ey) << c.name;
  }
  // At height 0 every point of the branch ends in the shadowed copy of its colour.
  std::vector<uint8_t> p(65536, 0);
  run(p, cases[5].b);
  EXPECT_EQ(p[0x2020], 192 + 3);
  // Under one pixel the end point is the start point.
  run(p, cases[0].b);
  EXPECT_EQ(a::ifsx, 0x4080);
  EXPECT_EQ(a::ifsy, 0x3080);
}

TEST(IfsLoops, BranchDrawerMatchesOnRandomBranches) {
  std::mt19937 rng(10);
  std::vector<uint8_t> want(65536), got(65536);
  for (uint8_t& b : want) b = uint8_t(rng());
  got = want;
  for (int i = 0; i < 400; ++i) {
    const uint8_t h = uint8_t(rng() % 8);
    const Branch b{uint16_t(rng()),
                   uint16_t(rng()),
                   int16_t(rng() % 513 - 256),
                   int16_t(rng() % 513 - 256),
                   uint16_t(rng() % 0x2000),
                   uint8_t(rng() % 8),
                   uint16_t(h * 257)};
    uint16_t ex, ey;
    reference(want, b, ex, ey);
    run(got, b);
    ASSERT_TRUE(got == want) << "branch " << i;
    ASSERT_EQ(a::ifsx, ex);
    ASSERT_EQ(a::ifsy, ey);
  }
}

TEST(IfsLoops, RowCopiesAndClears) {
  std::vector<uint8_t> p(65536, 9), src(320 * 2);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 1);
  a::writepage32 = p.data() + 3 * 256;
  a::blanker(2);
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(p[i], i >= 768 && i < 1280 ? 0 : 9) << i;
  a::onestrip(src.data() + 320, p.data() + 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p[256 + i], src[320 + i]);
  EXPECT_EQ(p[512], 9);  // exactly 256 bytes
}

// One trunk is a tree of 255 branches: 2^L at level L, drawn depth first, left before right.
// The bends keep each branch's path in its direction byte, and the direction tables give each
// level columns of its own and each path a row of its own, so every branch leaves a pixel
// nothing else draws over.
TEST(IfsLoops, OneTrunkDrawsTwoHundredAndFiftyFiveBranches) {
  namespace t = vq::ifstree;
  std::vector<int16_t> sins(256), coss(256);
  for (int v = 0; v < 256; ++v) {
    coss[v] = 3 * 256;                       // three columns a point
    sins[v] = int16_t(int8_t(2 * v) * 256);  // two rows per step of the path
  }
  t::sintab = sins.data();
  t::costab = coss.data();
  for (int l = 0; l < 7; ++l) {
    t::lbend[l] = 0;
    t::rbend[l] = int16_t(1 << l);
    t::lfac[l] = t::rfac[l] = 65535;  // two points a branch: 0x2FF loses 1 a level
  }
  // Each branch's second point, by its path, walked level by level.
  struct Node {
    uint16_t x, y;
    int vin;
  };
  std::vector<std::set<int>> want(8);
  std::vector<Node> nodes{{0x1000, 0x6000, 0}};
  for (int l = 0; l < 8; ++l) {
    ASSERT_EQ(nodes.size(), size_t(1) << l);
    std::vector<Node> next;
    for (const Node& n : nodes) {
      const uint16_t x = uint16_t(n.x + coss[n.vin]), y = uint16_t(n.y + sins[n.vin]);
      want[l].insert((y & 0xFF00) | (x >> 8));
      const uint16_t ex = uint16_t(x + coss[n.vin]), ey = uint16_t(y + sins[n.vin]);
      if (l < 7)
        for (int child : {n.vin + t::lbend[l], n.vin + t::rbend[l]})
          next.push_back({ex, ey, child});
    }
    ASSERT_EQ(want[l].size(), nodes.size()) << "two branches of level " << l << " share a row";
    nodes = next;
  }

  std::vector<uint8_t> plane(65536, 0);
  a::segptr = plane.data();
  a::skheight = 0x0101;
  vq::ifstree::drawifs(0x1000, 0x6000, 0, 0x2FF, 0);
  for (int l = 0; l < 8; ++l) {
    size_t seen = 0;
    for (int o : want[l]) seen += (plane[o] & 0xBF) == 128 + l;
    EXPECT_EQ(seen, size_t(1) << l) << "level " << l;
  }
}

// The trunks: `number` of them from (128 - h, 100 - h), trunk t in direction
// trunc(t x (256 div number) + v) modulo 256 (truncated toward zero: the left arrow winds v
// below zero). Tables that step one column and d rows a point
// in direction d show each trunk's direction as the row of its second point.
TEST(IfsLoops, TrunksSpreadEvenlyFromTheSpinAngle) {
  namespace t = vq::ifstree;
  std::vector<int16_t> sins(256), coss(256, 256);
  for (int d = 0; d < 256; ++d) sins[size_t(d)] = int16_t(d * 256);
  t::sintab = sins.data();
  t::costab = coss.data();
  for (int l = 0; l < 7; ++l) t::lfac[l] = t::rfac[l] = 0;  // the trunks alone
  std::vector<uint8_t> plane(65536);
  a::segptr = plane.data();
  a::skheight = 0;
  for (int number : {1, 3, 7, 10})
    for (float v : {0.0f, 0.5f, 37.75f, 255.5f, 100000.703125f, -0.5f, -300.25f})
      for (int h : {0, 7}) {
        t::number = int16_t(number);
        std::fill(plane.begin(), plane.end(), 0);
        t::drawtrunks(h, 0x200, v);
        // The second points' squares are alone in column 130 - h: rows 100 - h + d and the
        // one below.
        std::set<int> want, got;
        for (int k = 0; k < number; ++k) {
          const int d = int((int64_t(double(k * (256 / number)) + double(v)) % 256 + 256) % 256);
          want.insert((100 - h + d) % 256);
          want.insert((101 - h + d) % 256);
        }
        for (int y = 0; y < 256; ++y)
          if (plane[size_t(y * 256 + 130 - h)]) got.insert(y);
        EXPECT_EQ(got, want) << number << " trunks at spin " << v << ", height " << h;
        int lit = 0;
        for (uint8_t b : plane) lit += b != 0;
        EXPECT_LE(lit, 8 * number) << "two points a trunk, nothing more";
      }
}

}  // namespace
