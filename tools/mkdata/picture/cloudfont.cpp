// A stroke font with the letters the morph's titles need.
#include <cmath>
#include <map>

#include "mkdata/picture/cloud.h"

namespace mkdata::cloud {

namespace {
// Strokes are kept in letter units, x from 0 to 4 and y from 0 at the top to 6 at the bottom. A
// glyph is a loose set of them: text() inks whatever lies within half a pen width of the nearest
// one, so their order and direction don't matter.
struct Seg {
  double x0, y0, x1, y1;
};
using Glyph = std::vector<Seg>;

// Appends to the glyph, so separate calls for one letter add strokes with no line between them.
// The list needs at least one point, since the first is read before the loop tests for the end.
void poly(Glyph& g, std::initializer_list<std::pair<double, double>> pts) {
  auto it = pts.begin();
  auto prev = *it;
  for (++it; it != pts.end(); ++it) {
    g.push_back({prev.first, prev.second, it->first, it->second});
    prev = *it;
  }
}
// Part of the ellipse around (2, 3) filling the cell, angles in degrees, 0 = right, y down.
void arc(Glyph& g, double from, double to) {
  const int n = 24;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < n; ++i) {
    const double a0 = (from + (to - from) * i / n) * pi / 180.0;
    // Computed just as the next step's a0, so neighbouring chords meet without a gap.
    const double a1 = (from + (to - from) * (i + 1) / n) * pi / 180.0;
    g.push_back(
        {2 + 2 * std::cos(a0), 3 + 3 * std::sin(a0), 2 + 2 * std::cos(a1), 3 + 3 * std::sin(a1)});
  }
}

const std::map<char, Glyph>& font() {
  // Built on the first call and kept, so references and iterators into the map stay valid.
  static const std::map<char, Glyph> f = [] {
    std::map<char, Glyph> m;
    poly(m['V'], {{0, 0}, {2, 6}, {4, 0}});
    poly(m['E'], {{4, 0}, {0, 0}, {0, 6}, {4, 6}});
    poly(m['E'], {{0, 3}, {3, 3}});
    poly(m['L'], {{0, 0}, {0, 6}, {4, 6}});
    poly(m['T'], {{0, 0}, {4, 0}});
    poly(m['T'], {{2, 0}, {2, 6}});
    arc(m['Q'], 0, 360);
    poly(m['Q'], {{2.6, 4.4}, {4.2, 6.2}});
    arc(m['U'], 0, 180);
    poly(m['U'], {{0, 0}, {0, 3}});
    poly(m['U'], {{4, 0}, {4, 3}});
    poly(m['A'], {{0, 6}, {2, 0}, {4, 6}});
    poly(m['A'], {{0.75, 3.9}, {3.25, 3.9}});
    poly(m['R'], {{0, 6}, {0, 0}, {2.8, 0}, {3.7, 0.5}, {4, 1.5}, {3.7, 2.5}, {2.8, 3}, {0, 3}});
    poly(m['R'], {{2.2, 3}, {4, 6}});
    poly(m['Y'], {{0, 0}, {2, 3}, {4, 0}});
    poly(m['Y'], {{2, 3}, {2, 6}});
    arc(m['G'], -40, -360);
    poly(m['G'], {{4, 3.2}, {2.3, 3.2}});
    poly(m['G'], {{4, 3.2}, {4, 5.6}});
    poly(m['S'], {{4, 0.9},
                  {3.1, 0},
                  {0.9, 0},
                  {0, 0.8},
                  {0, 2.1},
                  {0.9, 2.9},
                  {3.1, 3.1},
                  {4, 3.9},
                  {4, 5.2},
                  {3.1, 6},
                  {0.9, 6},
                  {0, 5.1}});
    arc(m['O'], 0, 360);
    // A falling angle runs from the upper right over the top, left and bottom, leaving 84 degrees
    // open on the right.
    arc(m['C'], -42, -318);
    poly(m['H'], {{0, 0}, {0, 6}});
    poly(m['H'], {{4, 0}, {4, 6}});
    poly(m['H'], {{0, 3}, {4, 3}});
    poly(m['D'], {{0, 0}, {0, 6}, {2, 6}, {3.4, 5.3}, {4, 3}, {3.4, 0.7}, {2, 0}, {0, 0}});
    return m;
  }();
  return f;
}

double seg_distance(const Seg& s, double x, double y) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0;
  // Past either end the nearest point is the end itself, which rounds the stroke tips. For
  // (0,0)-(0,6) and the point (3,10), t = 60/36 becomes 1 and the distance is 5.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = s.x0 + t * dx - x, ey = s.y0 + t * dy - y;
  return std::sqrt(ex * ex + ey * ey);
}
}  // namespace

std::vector<Candidate> text(const std::string& s, double cx, double cy, const TextStyle& st) {
  const double width = s.size() * 4 + (s.size() - 1) * st.gap;
  const double ox = cx - width * st.sx / 2, oy = cy - 6 * st.sy / 2;
  std::vector<Candidate> out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto g = font().find(s[i]);
    // An unknown character, such as a space, still takes up its cell, because lx depends only on
    // i.
    if (g == font().end()) continue;
    const double lx = ox + i * (4 + st.gap) * st.sx;
    const int margin = int(st.stroke * st.sx) + 2;
    for (int py = int(oy) - margin; py <= int(oy + 6 * st.sy) + margin; ++py)
      for (int px = int(lx) - margin; px <= int(lx + 4 * st.sx) + margin; ++px) {
        // Distance in units, measured in a cell scaled back to square units.
        const double ux = (px + 0.5 - lx) / st.sx, uy = (py + 0.5 - oy) / st.sy;
        double best = 1e9;
        // The weight falls from 1.05 on the stroke to 0.05 at the pen's edge, staying above zero
        // because thin() drops the rest.
        for (const Seg& sg : g->second) best = std::min(best, seg_distance(sg, ux, uy));
        // The pen's middle first, so thinned letters keep a solid core.
        if (best <= st.stroke / 2)
          out.push_back({px, py, 0, 0.05 + std::pow(1.0 - 2 * best / st.stroke, 1.5)});
      }
  }
  // Colour is still 0 here; title() and signature() set it from the position.
  return out;
}

}  // namespace mkdata::cloud
