// The nine pictures of the morph. Colours index one long ramp (see morphdata.cpp): 1 to 112
// runs from deep blue to ice white, 128 to 210 from white through gold to red, 210 to 255
// from red through magenta to violet.
//
// Shapes are drawn in square units: mode 13h shows its 320 x 200 pixels on a 4:3 screen, so a
// pixel is 1.2 times as tall as it is wide, and a row is 1.2 units of height.
#include <algorithm>
#include <cmath>

#include "mkdata/picture/cloud.h"

namespace mkdata::cloud {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kCx = 128, kCy = 100;
constexpr double kRow = 1.2;  // height of a pixel row in the units of a pixel's width

// Square units from the centre of the window to the middle of pixel row `py`, and back.
double up(int py) {
  return (py + 0.5 - kCy) * kRow;
}
double row(double y) {
  return kCy + y / kRow;
}

// Shade 0 (in shadow) to 1 (fully lit) on the cool and the warm part of the ramp.
int cool(double t) {
  return int(std::lround(4 + 108 * std::clamp(t, 0.0, 1.0)));
}
int warm(double t) {
  return int(std::lround(210 - 82 * std::clamp(t, 0.0, 1.0)));
}

struct Vec {
  double x, y, z;
};
Vec norm(Vec v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Light from the upper left, in front (screen y grows downward, z toward the viewer).
const Vec kLight = norm({-0.55, -0.6, 0.6});

// Lambert plus a little highlight.
double lit(Vec n) {
  const double d = std::max(0.0, dot(n, kLight));
  const Vec h = norm({kLight.x, kLight.y, kLight.z + 1});
  return 0.15 + 0.7 * d + 0.35 * std::pow(std::max(0.0, dot(n, h)), 24);
}

// Nearest surface per pixel, for solid shapes drawn from samples.
struct ZBuf {
  std::vector<double> z = std::vector<double>(256 * 200, -1e9);
  std::vector<Candidate> c = std::vector<Candidate>(256 * 200, Candidate{0, 0, 0, 0});
  void plot(double x, double y, double depth, int colour, double weight) {
    const int px = int(std::floor(x)), py = int(std::floor(y));
    if (px < 0 || px > 255 || py < 0 || py > 199) return;
    const int i = py * 256 + px;
    if (depth <= z[i]) return;
    z[i] = depth;
    c[i] = {px, py, colour, weight};
  }
  std::vector<Candidate> all() const {
    std::vector<Candidate> out;
    for (const Candidate& k : c)
      if (k.weight > 0) out.push_back(k);
    return out;
  }
};

std::vector<Candidate> galaxy(size_t n) {
  Lcg rng(17);
  std::vector<Candidate> out;
  for (size_t i = 0; i < 3 * n; ++i) {
    double r, a, spread;
    if (rng.unit() < 0.16) {  // the bulge
      r = 26 * std::sqrt(-std::log(rng.unit())) * 0.6;
      a = 2 * kPi * rng.unit();
      spread = 0;
    } else {
      r = 8 + 112 * std::pow(rng.unit(), 0.8);
      const int arm = int(rng.below(2));
      spread = 0.45 * (rng.unit() + rng.unit() - 1) * (0.5 + r / 120);
      a = arm * kPi + std::log(r / 8) / 0.36 + spread;
    }
    const double x = kCx + r * std::cos(a), y = row(0.74 * r * std::sin(a));
    const double core = std::exp(-r / 30);
    const int colour = r < 22 ? 128 + int(24 * (1 - r / 22))
                              : cool(0.2 + 0.8 * core + 0.25 * (1 - std::abs(spread) * 3));
    out.push_back({int(x), int(y), colour, 0.5 + core + 0.3 * rng.unit()});
  }
  return out;
}

const TextStyle kTitle{7.3, 9.6 / kRow, 1.2, 1.45};

std::vector<Candidate> title(bool rainbow) {
  std::vector<Candidate> out;
  for (int line = 0; line < 2; ++line) {
    const double cy = line ? 146 : 56;
    auto part = text(line ? "QUARRY" : "VELVET", kCx, cy, kTitle);
    for (Candidate& c : part) {
      const double v = (c.y - (cy - 3 * kTitle.sy)) / (6 * kTitle.sy);
      c.c = rainbow ? 140 + int(110 * c.x / 255.0) : int(138 + 70 * std::clamp(v, 0.0, 1.0));
      out.push_back(c);
    }
  }
  return out;
}

std::vector<Candidate> signature() {
  std::vector<Candidate> out;
  const TextStyle st{6.6, 9.0 / kRow, 1.25, 1.3};
  for (int line = 0; line < 2; ++line) {
    const double cy = line ? 144 : 58;
    auto part = text(line ? "ORCHARD" : "GLASS", kCx, cy, st);
    for (Candidate& c : part) {
      const double v = (c.y - (cy - 3 * st.sy)) / (6 * st.sy);
      c.c = cool(1.0 - 0.75 * std::clamp(v, 0.0, 1.0));
      out.push_back(c);
    }
  }
  return out;
}

// Land and sea on the sphere: a few smooth waves of latitude and longitude.
bool land(double lat, double lon) {
  const double v = std::sin(3 * lon + 2 * std::sin(2 * lat)) * std::cos(2 * lat) +
                   0.6 * std::sin(5 * lon - 1 + 3 * lat) * std::cos(lat) +
                   0.3 * std::sin(9 * lon + 4 * lat);
  return v > 0.35;
}

std::vector<Candidate> globe() {
  std::vector<Candidate> out;
  const double r = 100, tilt = 0.4, spin = 0.9;
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 256; ++px) {
      const double dx = (px + 0.5 - kCx) / r, dy = up(py) / r;
      const double d2 = dx * dx + dy * dy;
      if (d2 > 1) {
        if (d2 < 1.07) out.push_back({px, py, 40, 0.35});  // the air's glow
        continue;
      }
      const Vec n{dx, dy, std::sqrt(1 - d2)};
      // Into the globe's own frame: undo the axis tilt, then read latitude and longitude.
      const double y1 = n.y * std::cos(tilt) - n.x * std::sin(tilt);
      const double x1 = n.x * std::cos(tilt) + n.y * std::sin(tilt);
      const double lat = std::asin(std::clamp(-y1, -1.0, 1.0));
      const double lon = std::atan2(x1, n.z) + spin;
      const double shade = lit(n);
      const double gl = std::abs(std::remainder(lat, kPi / 6)),
                   go = std::abs(std::remainder(lon, kPi / 6));
      const bool grid = gl < 0.018 || go * std::cos(lat) < 0.018;
      if (grid)
        out.push_back({px, py, cool(0.55 + 0.6 * shade), 1.6});
      else if (land(lat, lon))
        out.push_back({px, py, cool(0.25 + 0.85 * shade), 1.0});
      else
        out.push_back({px, py, cool(0.05 + 0.5 * shade), 0.22});
    }
  return out;
}

std::vector<Candidate> flower() {
  std::vector<Candidate> out;
  const double outer = 104, inner = 65, disc = 16;
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 256; ++px) {
      const double dx = px + 0.5 - kCx, dy = up(py);
      const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      if (r < disc) {
        // Seeds on the golden-angle spiral, packed as sunflowers pack them.
        const double k = std::round(r * r / 1.2);
        const double sa = k * 2.39996323, sr = std::sqrt(k * 1.2);
        const double ex = sr * std::cos(sa) - dx, ey = sr * std::sin(sa) - dy;
        const bool seed = ex * ex + ey * ey < 1.1;
        out.push_back({px, py, seed ? 146 : 178, seed ? 1.4 : 0.5});
        continue;
      }
      const double fi = std::pow(std::abs(std::cos(4 * a + kPi / 2)), 0.8);
      const double fo = std::pow(std::abs(std::cos(4 * a)), 0.6);
      const double ri = inner * (0.3 + 0.7 * fi), ro = outer * (0.25 + 0.75 * fo);
      if (r < ri) {
        const double t = r / ri;
        out.push_back({px, py, 128 + int(36 * t), t > 0.88 ? 1.5 : 0.8});
      } else if (r < ro) {
        const double t = r / ro;
        out.push_back({px, py, 175 + int(75 * t * t), t > 0.9 ? 1.5 : 0.7});
      }
    }
  return out;
}

std::vector<Candidate> mask() {
  std::vector<Candidate> out;
  const double rx = 72, ry = 100;
  auto height = [&](double u, double v) {
    double h = 1 - u * u - v * v;
    if (h <= 0) return -1.0;
    h = std::sqrt(h);
    h += 0.10 * std::exp(-((u * u) / 0.012 + (v + 0.05) * (v + 0.05) / 0.08));  // nose
    h += 0.07 * std::exp(-((std::abs(u) - 0.33) * (std::abs(u) - 0.33) / 0.04 +
                           (v + 0.30) * (v + 0.30) / 0.006));  // brows
    h += 0.05 * std::exp(-((std::abs(u) - 0.45) * (std::abs(u) - 0.45) / 0.03 +
                           (v - 0.22) * (v - 0.22) / 0.03));  // cheeks
    return h;
  };
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 256; ++px) {
      const double v = up(py) / ry;
      const double u = (px + 0.5 - kCx) / (rx * (1 - 0.2 * std::max(0.0, v)));  // the chin narrows
      const double h = height(u, v);
      if (h < 0) continue;
      // Almond eyes and a smiling slit of a mouth are holes, each with a violet rim.
      const double eu = (std::abs(u) - 0.36) / 0.24, ev = (v + 0.12 + 0.05 * eu) / 0.075;
      const double eye = eu * eu + ev * ev;
      const double mu = u / 0.36, mv = (v - 0.50) / 0.05 + 1.6 * mu * mu;
      const double mouth = mu * mu + mv * mv;
      if (eye < 1 || mouth < 1) continue;
      // Painted on: a diamond on the brow and a tear under each eye.
      const double diamond = std::abs(u) / 0.11 + std::abs(v + 0.55) / 0.17;
      const double tv = (v - 0.15) / 0.12;
      const bool tear = std::abs(tv) < 1 &&
                        std::abs(std::abs(u) - 0.40) < 0.05 * (1 + tv) * std::sqrt(1 - tv * tv);
      if (eye < 1.6 || mouth < 1.8 || (diamond > 0.7 && diamond < 1) || diamond < 0.3 || tear) {
        out.push_back({px, py, 244, 1.6});
        continue;
      }
      const double e = 0.01;
      const double hx = (height(u + e, v) - height(u - e, v)) / (2 * e) / rx;
      const double hy = (height(u, v + e) - height(u, v - e)) / (2 * e) / ry;
      const Vec n = norm({-hx * 70, -hy * 70, 1});
      const double edge = 1 - u * u - v * v;
      out.push_back({px, py, cool(lit(n) * 1.05), edge < 0.08 ? 1.4 : 0.8});
    }
  return out;
}

std::vector<Candidate> knot() {
  ZBuf zb;
  const double s = 30, tube = 0.5;
  const double tilt = 0.5;
  auto curve = [](double t) {
    return Vec{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
               -std::sin(3 * t)};
  };
  auto view = [&](Vec p) {  // a slight tilt toward the viewer
    return Vec{p.x, p.y * std::cos(tilt) - p.z * std::sin(tilt),
               p.y * std::sin(tilt) + p.z * std::cos(tilt)};
  };
  const int nt = 3000, nf = 120;
  for (int i = 0; i < nt; ++i) {
    const double t = 2 * kPi * i / nt;
    const Vec c = view(curve(t));
    const Vec tan = norm({view(curve(t + 1e-3)).x - c.x, view(curve(t + 1e-3)).y - c.y,
                          view(curve(t + 1e-3)).z - c.z});
    const Vec nn = norm(cross(tan, {0, 0, 1}));
    const Vec bb = cross(tan, nn);
    for (int j = 0; j < nf; ++j) {
      const double f = 2 * kPi * j / nf;
      const Vec n{nn.x * std::cos(f) + bb.x * std::sin(f), nn.y * std::cos(f) + bb.y * std::sin(f),
                  nn.z * std::cos(f) + bb.z * std::sin(f)};
      const Vec p{c.x + tube * n.x, c.y + tube * n.y, c.z + tube * n.z};
      const double sh = lit(n);
      zb.plot(kCx + s * p.x, row(4 + s * p.y), p.z, warm(sh), n.z < 0.35 ? 1.4 : 0.8);
    }
  }
  return zb.all();
}

std::vector<Candidate> planet() {
  ZBuf zb;
  const double r = 54, incl = 0.32, roll = -0.3;
  // The planet: banded, lit from the upper left.
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 256; ++px) {
      const double dx = (px + 0.5 - kCx) / r, dy = up(py) / r;
      const double d2 = dx * dx + dy * dy;
      if (d2 > 1) continue;
      const Vec n{dx, dy, std::sqrt(1 - d2)};
      const double lat =
          std::asin(std::clamp(n.y * std::cos(roll) - n.x * std::sin(roll), -1.0, 1.0));
      const double band = 0.5 + 0.5 * std::sin(lat * 11 + 0.8 * std::sin(lat * 3 + n.x * 2));
      const double sh = lit(n);
      zb.plot(px + 0.5, py + 0.5, n.z * r, warm(sh * (0.55 + 0.5 * band)), 0.8 + 0.4 * band);
    }
  // The rings: a flat disc around it, seen from a little above.
  const int na = 2400, nr = 110;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nr; ++j) {
      const double a = 2 * kPi * i / na, rho = 66 + 52.0 * j / nr;
      if (rho > 93 && rho < 97) continue;  // the gap
      const double x = rho * std::cos(a), y0 = rho * std::sin(a);
      const double y = y0 * std::sin(incl), z = y0 * std::cos(incl);
      const double xr = x * std::cos(roll) - y * std::sin(roll);
      const double yr = x * std::sin(roll) + y * std::cos(roll);
      const double ringlet = 0.5 + 0.5 * std::sin(rho * 0.9);
      zb.plot(kCx + xr, row(yr), z, cool(0.45 + 0.45 * ringlet), 0.5 + 0.5 * ringlet);
    }
  return zb.all();
}
}  // namespace

std::vector<std::vector<Point>> pictures(size_t n) {
  std::vector<std::vector<Point>> p;
  p.push_back(thin(galaxy(n), n, 1));
  p.push_back(thin(title(false), n, 2));
  p.push_back(thin(globe(), n, 3));
  p.push_back(thin(flower(), n, 4));
  p.push_back(thin(mask(), n, 5));
  p.push_back(thin(knot(), n, 6));
  p.push_back(thin(planet(), n, 7));
  p.push_back(thin(signature(), n, 8));
  p.push_back(thin(title(true), n, 9));
  return p;
}

}  // namespace mkdata::cloud
