// Which corrections the zoom's chunks send when not all fit: smooth ramps keep every step, busy
// pictures give way, the edge and large steps always go, no block is left one colour where the
// true one is not; and the pieces of the edge too small to draw.
#include "mkdata/fractal/zoomchoose.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mkdata/fractal/zoomclean.h"
#include "mkdata/fractal/zoomcodec.h"

namespace {

namespace z = mkdata::zoom;
constexpr int kSide = z::kLevelSide;

TEST(ZoomChoose, SmoothRampsKeepTheirStepsWhileBusyPicturesGiveWay) {
  // Bands of rows, each with the kind of correction it needs.
  enum Band { kRamp, kBusy, kEdge, kLarge, kFlat };
  auto band = [](int y) { return y < 64 ? kRamp : y < 128 ? kBusy : Band(kEdge + (y - 128) / 24); };
  std::mt19937 rng(5);
  z::Level held(kSide * kSide), truth(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int i = y * kSide + x;
      const int r = int(rng() % 100);
      switch (band(y)) {
        case kRamp:  // a step every 6 pixels, the held one 3 pixels off
          truth[i] = uint8_t(1 + x / 6), held[i] = uint8_t(1 + (x + 3) / 6);
          break;
        case kBusy:  // hairs: colours far apart, held a few steps off
          truth[i] = uint8_t(20 + 50 * (r % 4)), held[i] = uint8_t(truth[i] + 1 + r % 8);
          break;
        case kEdge:  // to and from the edge
          truth[i] = r < 50 ? 0 : 90, held[i] = r < 50 ? 91 : (r < 75 ? 0 : 90);
          break;
        case kLarge:  // steps too large to leave out, in a busy picture
          truth[i] = uint8_t(20 + 50 * (r % 4)), held[i] = uint8_t(truth[i] + 9 + r % 20);
          break;
        case kFlat:  // a faint checker the held level lost: the block would stay one colour
          truth[i] = uint8_t(140 + 6 * ((x + y) % 2)), held[i] = 140;
          break;
      }
    }
  // Each band's pixels left wrong, away from the rows where another band's contrast reaches.
  auto wrong = [&](const z::Level& sent) {
    std::vector<int> n(5, 0);
    const z::Level got = z::apply(held, sent);
    for (int y = 1; y + 1 < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const int i = y * kSide + x;
        if (band(y - 1) != band(y) || band(y + 1) != band(y) || got[i] == truth[i]) continue;
        ++n[band(y)];
        EXPECT_LE(z::steps(got[i], truth[i]), z::kMaxDrop);
      }
    return n;
  };
  constexpr int kAll = 0, kFew = 1, kAny = 2;  // corrections sent
  struct Case {
    int64_t price;
    int want[5];
  };
  const Case cases[] = {
      // A ramp's step is worth its bits, a busy pixel's few steps are not.
      {200, {kAll, kFew, kAll, kAll, kAll}},
      // Nothing is worth its bits, but the edge, the large steps and the one-colour blocks.
      {int64_t(1) << 24, {kAny, kAny, kAll, kAll, kAll}},
  };
  const int per_band[5] = {62 * kSide, 62 * kSide, 22 * kSide, 22 * kSide, 15 * kSide};
  for (const Case& c : cases) {
    const z::Level sent = z::choose_deltas(held, truth, c.price);
    const std::vector<int> n = wrong(sent);
    for (int b = 0; b < 5; ++b) {
      if (c.want[b] == kAll) {
        EXPECT_EQ(n[b], 0) << c.price << " band " << b;
      } else if (c.want[b] == kFew) {
        EXPECT_GT(n[b], per_band[b] / 2) << c.price << " band " << b;
      }
    }
    // What is left out is what the chunk saves.
    EXPECT_LT(z::encode(sent).size(), z::encode(z::choose_deltas(held, truth, 0)).size() * 9 / 10);
  }
}

TEST(ZoomChoose, StepsGoRoundTheRampAndFiguresCountBlocksAndSteps) {
  EXPECT_EQ(z::steps(1, 255), 1);  // the ramp closes on itself
  EXPECT_EQ(z::steps(250, 5), 10);
  EXPECT_EQ(z::steps(0, 3), 3);  // the edge is no ramp colour
  z::Level a(kSide * kSide, 7), b = a;
  EXPECT_EQ(z::uniform_share(a), 1.0);
  b[0] = 9;
  b[kSide * kSide - 1] = 8;
  EXPECT_EQ(z::uniform_share(b), 1.0 - 2.0 / (24 * 24));
  EXPECT_DOUBLE_EQ(z::mean_error(a, b), 3.0 / (kSide * kSide));
}

// A 16 x 16 field of colour 50 with pieces of the edge: a piece of up to kFragment pixels
// (8-connected) takes the colour around it, a larger one stays.
TEST(ZoomClean, PiecesOfTheEdgeTooSmallToDrawTakeTheColourAround) {
  constexpr int side = 16;
  struct Case {
    std::vector<int> piece;  // pixels as y * side + x
    bool stays;
  };
  std::vector<int> diagonal, line, square;
  for (int k = 0; k < 9; ++k) square.push_back((8 + k / 3) * side + 8 + k % 3);
  for (int k = 0; k <= z::kFragment; ++k) diagonal.push_back((1 + k) * side + 1 + k);
  for (int k = 0; k < z::kFragment; ++k) line.push_back(3 * side + 1 + k);
  const Case cases[] = {
      {{5 * side + 5}, false},
      {{0, 1, side}, false},  // in the corner
      {line, false},
      {square, false},   // its middle has no colour around it until the rest has
      {diagonal, true},  // one piece through its corners, one pixel too many
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> l(side * side, 50);
    for (int p : c.piece) l[p] = 0;
    z::drop_fragments(l, side);
    for (int p : c.piece) EXPECT_EQ(l[p], c.stays ? 0 : 50) << c.piece.size();
  }
}

}  // namespace
