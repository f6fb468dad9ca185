// The eye scene's title: "VELVETQUARRY" in a clean stroked sans, anti-aliased by
// supersampling, a bright face over a dark rim, in the title ramp (eye palette 1..16) on
// transparent 0. 303 x 19, stored row by row from the top.
#include <cmath>
#include <vector>

#include "mkdata/registry.h"
#include "mkdata/voxel/noise.h"

namespace {

constexpr int W = 303, H = 19, SS = 8;
constexpr double pi = 3.14159265358979323846;

struct P {
  double x, y;
};
using Stroke = std::vector<P>;
struct Glyph {
  double w;  // advance in cap heights
  std::vector<Stroke> strokes;
};

// Arc about (cx, cy), radii (rx, ry), from angle a0 to a1 (radians, y down).
Stroke arc(double cx, double cy, double rx, double ry, double a0, double a1) {
  Stroke s;
  const int n = 24;
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + (a1 - a0) * i / n;
    s.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return s;
}

Stroke join(Stroke a, const Stroke& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Glyphs in a box 0..w by 0..1 (cap height), y down.
Glyph glyph(char c) {
  switch (c) {
    case 'V':
      return {0.92, {{{0, 0}, {0.46, 1}, {0.92, 0}}}};
    case 'E':
      return {0.70, {{{0.70, 0}, {0, 0}, {0, 1}, {0.70, 1}}, {{0, 0.5}, {0.58, 0.5}}}};
    case 'L':
      return {0.66, {{{0, 0}, {0, 1}, {0.66, 1}}}};
    case 'T':
      return {0.80, {{{0, 0}, {0.80, 0}}, {{0.40, 0}, {0.40, 1}}}};
    case 'Q':
      return {1.0, {arc(0.5, 0.5, 0.5, 0.5, 0, 2 * pi), {{0.62, 0.68}, {0.98, 1.04}}}};
    case 'U':
      return {0.84,
              {join(join(Stroke{{0, 0}, {0, 0.58}}, arc(0.42, 0.58, 0.42, 0.42, pi, 0)),
                    Stroke{{0.84, 0.58}, {0.84, 0}})}};
    case 'A':
      return {0.96, {{{0, 1}, {0.48, 0}, {0.96, 1}}, {{0.18, 0.64}, {0.78, 0.64}}}};
    case 'R':
      return {0.80,
              {join(join(Stroke{{0, 1}, {0, 0}, {0.52, 0}},
                         arc(0.52, 0.26, 0.26, 0.26, -pi / 2, pi / 2)),
                    Stroke{{0, 0.52}}),
               {{0.42, 0.52}, {0.80, 1}}}};
    case 'Y':
      return {0.90, {{{0, 0}, {0.45, 0.52}, {0.90, 0}}, {{0.45, 0.52}, {0.45, 1}}}};
  }
  return {0.5, {}};
}

double seg_dist(P p, P a, P b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = p.x - a.x - t * dx, ey = p.y - a.y - t * dy;
  return std::sqrt(ex * ex + ey * ey);
}

mkdata::Files make() {
  const char* text = "VELVETQUARRY";
  const double cap = 13.0, top = 3.0;     // pixels: cap height and its top row
  const double stroke = 1.35, rim = 1.3;  // half widths in pixels
  // Lay the letters out, spreading the gaps so the word fills the strip.
  std::vector<Glyph> gs;
  double advance = 0;
  for (const char* c = text; *c; ++c) gs.push_back(glyph(*c)), advance += gs.back().w * cap;
  const double margin = stroke + rim + 1;
  const double gap = (W - 2 * margin - advance) / (gs.size() - 1);
  std::vector<std::pair<P, P>> segs;
  double x = margin;
  for (const Glyph& g : gs) {
    for (const Stroke& s : g.strokes)
      for (size_t i = 0; i + 1 < s.size(); ++i)
        segs.push_back({{x + s[i].x * cap, top + s[i].y * cap},
                        {x + s[i + 1].x * cap, top + s[i + 1].y * cap}});
    x += g.w * cap + gap;
  }
  mkdata::Bytes out(W * H, 0);
  for (int py = 0; py < H; ++py) {
    for (int px = 0; px < W; ++px) {
      double face = 0, any = 0, shade = 0;
      for (int sy = 0; sy < SS; ++sy) {
        for (int sx = 0; sx < SS; ++sx) {
          const P p{px + (sx + 0.5) / SS, py + (sy + 0.5) / SS};
          double d = 1e9;
          for (const auto& s : segs) {
            if (std::fabs(s.first.x - p.x) > 20 && std::fabs(s.second.x - p.x) > 20) continue;
            d = std::min(d, seg_dist(p, s.first, s.second));
          }
          if (d < stroke + rim) any += 1;
          if (d < stroke) {
            face += 1;
            // Metal: bright across the upper middle, warmer toward the foot.
            const double v = (p.y - top) / cap;
            shade += 1.0 - 0.55 * std::fabs(v - 0.35);
          }
        }
      }
      const double n = SS * SS;
      if (any / n < 0.4) continue;  // mostly background: leave it transparent
      const double lum = face > 0 ? (face / any) * (shade / face) : 0;
      out[size_t(py * W + px)] = uint8_t(1 + std::lround(mkdata::clamp01(lum) * 15));
    }
  }
  return {{"VELQUARY.020", out}};
}

}  // namespace

MKDATA_REGISTER("eye title", make);
