// The eye picture and its palette: a human eye drawn from a few shapes (lids, sclera, iris
// with radial fibres, pupil, highlight, lashes, skin), supersampled, faded to black toward the
// border so the turning picture tiles without seams, then reduced to the palette. Entries 1..16
// are kept for the title's ramp.
#include <algorithm>
#include <cmath>
#include <vector>

#include "mkdata/registry.h"
#include "mkdata/voxel/eyeart.h"
#include "mkdata/voxel/noise.h"
#include "mkdata/voxel/quantize.h"

namespace {

using mkdata::clamp01;
using mkdata::fbm;
using mkdata::mix;
using mkdata::Rgb6;

constexpr int N = 256, SS = 3;
constexpr double pi = 3.14159265358979323846;

struct Col {
  double r, g, b;
};
Col mixc(Col a, Col b, double t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}
Col scale(Col a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}

double smoothstep(double a, double b, double x) {
  const double t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// The lid curves, x and y in pixels from the pupil centre, y down.
constexpr double half_w = 92;
double upper_lid(double x) {
  const double t = clamp01(1 - std::pow((x - 4) / half_w, 2));
  return -42 * std::pow(t, 0.7) - 2 + 6 * (x / half_w);
}
double lower_lid(double x) {
  const double t = clamp01(1 - std::pow((x + 4) / half_w, 2));
  return 34 * std::pow(t, 0.85) + 3 + 3 * (x / half_w);
}

constexpr double iris_r = 46, pupil_r = 15;

Col iris(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  const double th = std::atan2(y, x);
  const double a = (th + pi) / (2 * pi);  // 0..1 around
  // Fibres: noise stretched along the radius, wrapping around the circle.
  const double f1 = fbm(a * 96, r / 9.0, 11, 4, 96);
  const double f2 = fbm(a * 40, r / 5.0, 23, 3, 40);
  const double fib = clamp01(0.55 * f1 + 0.45 * f2);
  const double rn = (r - pupil_r) / (iris_r - pupil_r);  // 0 at the pupil, 1 at the rim
  // Collarette: a wavy bright ridge a third of the way out.
  const double coll_r = 0.32 + 0.06 * (fbm(a * 12, 0.5, 31, 2, 12) - 0.5);
  const double coll = std::exp(-std::pow((rn - coll_r) / 0.07, 2));
  const Col amber{0.62, 0.40, 0.14}, teal{0.22, 0.44, 0.52}, light{0.58, 0.74, 0.78};
  Col base = mixc(amber, teal, smoothstep(coll_r - 0.08, coll_r + 0.12, rn));
  base = mixc(base, light, 0.55 * std::pow(fib, 2.2) * smoothstep(0.15, 0.5, rn));
  double k = 0.55 + 0.85 * fib;
  k += 0.35 * coll;
  // Crypts: small dark hollows between the fibres.
  const double cr = fbm(a * 48, r / 4.0, 47, 2, 48);
  k *= 1 - 0.45 * smoothstep(0.66, 0.8, cr);
  // The dark limbal ring and the shade of the upper lid.
  k *= 1 - 0.75 * smoothstep(0.78, 1.0, rn);
  k *= 0.6 + 0.4 * smoothstep(-iris_r, 10, y);
  // Pupil edge: a thin dark ruff.
  k *= smoothstep(0.0, 0.06, rn) * 0.7 + 0.3;
  return scale(base, k);
}

Col sclera(double x, double y, double up, double lo) {
  const Col white{0.93, 0.90, 0.88}, pink{0.86, 0.62, 0.60};
  const double side = std::fabs(x) / half_w;
  Col c = mixc(white, pink, 0.6 * smoothstep(0.55, 1.0, side));
  // Roundness: darker toward the corners, shade under the upper lid.
  double k = 1 - 0.35 * std::pow(side, 2);
  k *= 0.62 + 0.38 * smoothstep(up, up + 20, y);
  k *= 0.85 + 0.15 * smoothstep(lo, lo - 8, y);
  // A few faint veins toward the corners.
  const double v = fbm(x / 10.0, y / 10.0, 59, 4);
  const double vein = smoothstep(0.02, 0.0, std::fabs(v - 0.5)) * smoothstep(0.45, 0.95, side);
  c = mixc(c, Col{0.78, 0.36, 0.34}, 0.3 * vein);
  return scale(c, k);
}

Col skin(double x, double y, double up, double lo) {
  const Col base{0.78, 0.56, 0.45};
  const double n = fbm(x / 3.0, y / 3.0, 71, 3);
  double k = 0.9 + 0.12 * (n - 0.5);
  // Upper lid fold: a crease above the lid, the lid itself rounded and lit.
  const double crease = up - 20 - 6 * (1 - std::pow(x / half_w, 2));
  if (y < up) {
    k *= 1 - 0.38 * std::exp(-std::pow((y - crease) / 5.0, 2)) *
                 smoothstep(half_w + 20, half_w - 20, std::fabs(x));
    k *= 0.92 + 0.12 * smoothstep(crease, up - 6, y);
    k *= 1 - 0.45 * smoothstep(up - 5, up, y) * smoothstep(half_w + 4, half_w - 8, std::fabs(x));
    k *= 0.95 + 0.15 * smoothstep(crease - 5, crease - 40, y);  // brow bone
  } else {
    k *= 1 - 0.3 * std::exp(-std::pow((y - lo - 14) / 7.0, 2));  // under-eye fold
    k *= 1 - 0.35 * smoothstep(lo + 5, lo, y) * smoothstep(half_w + 4, half_w - 8, std::fabs(x));
  }
  Col c = scale(base, k);
  // Lid margins: moist and pink.
  const double rim = std::min(std::fabs(y - up), std::fabs(y - lo));
  const double inside = smoothstep(half_w, half_w - 12, std::fabs(x));
  c = mixc(c, Col{0.70, 0.38, 0.36}, 0.6 * smoothstep(3.0, 0.5, rim) * inside);
  // The socket: the skin darkens toward the opening.
  const double ex = x / (half_w + 16), ey = y / 62;
  c = scale(c, 1 - 0.25 * smoothstep(1.6, 1.0, ex * ex + ey * ey) * (1 - inside * 0.3));
  return c;
}

Col shade(double x, double y) {
  const double up = upper_lid(x), lo = lower_lid(x);
  const bool open = y > up && y < lo && std::fabs(x) < half_w;
  Col c;
  if (!open) {
    c = skin(x, y, up, lo);
  } else {
    const double r = std::sqrt(x * x + y * y);
    if (r < pupil_r) {
      // A faint reflection deep in the pupil, so the close-up is never flat black.
      const double gx = x + 4, gy = y + 4;
      const double glow = std::exp(-(gx * gx + gy * gy) / 30.0);
      c = mixc(Col{0.02, 0.02, 0.03}, Col{0.16, 0.20, 0.27}, glow);
    } else if (r < iris_r) {
      c = iris(x, y);
    } else {
      c = sclera(x, y, up, lo);
      // Soft edge of the iris into the white.
      c = mixc(c, iris(x * iris_r / r, y * iris_r / r), smoothstep(iris_r + 1.5, iris_r, r));
    }
    if (r < pupil_r + 1.2 && r >= pupil_r) c = mixc(Col{0.02, 0.02, 0.03}, c, r - pupil_r);
    // Caruncle at the inner corner.
    const double cx = x + half_w - 10, cy = y - 3;
    const double car = std::exp(-(cx * cx / 60 + cy * cy / 40));
    c = mixc(c, Col{0.85, 0.45, 0.45}, 0.9 * car);
    // The lid's shadow along the upper margin and a wet line along the lower.
    c = scale(c, 0.45 + 0.55 * smoothstep(up, up + 7, y));
    c = scale(c, 0.75 + 0.25 * smoothstep(lo, lo - 3, y));
    // Highlight: the window reflected on the cornea, and a small second one.
    const double hx = x + 15, hy = y + 15;
    const double h1 = smoothstep(8, 4.5, std::sqrt(hx * hx * 0.8 + hy * hy * 1.2));
    const double gx = x - 13, gy = y - 11;
    const double h2 = smoothstep(3.2, 1.5, std::sqrt(gx * gx + gy * gy));
    c = mixc(c, Col{1.0, 1.0, 0.98}, std::max(h1, 0.8 * h2));
  }
  return c;
}

mkdata::Files make() {
  const mkdata::Lashes lashes = mkdata::draw_lashes(N * SS, SS, upper_lid, lower_lid, half_w);
  std::vector<Rgb6> px(N * N);
  for (int py = 0; py < N; ++py) {
    for (int pxi = 0; pxi < N; ++pxi) {
      Col sum{0, 0, 0};
      for (int sy = 0; sy < SS; ++sy) {
        for (int sx = 0; sx < SS; ++sx) {
          const double x = pxi + (sx + 0.5) / SS - 128, y = py + (sy + 0.5) / SS - 128;
          Col c = shade(x, y);
          const double lash = lashes.cover[size_t((py * SS + sy) * N * SS + pxi * SS + sx)];
          c = mixc(c, Col{0.05, 0.03, 0.03}, lash);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      }
      const double x = pxi + 0.5 - 128, y = py + 0.5 - 128;
      // Fade to black toward the border: a rounded square, exactly black on every edge.
      const double e =
          std::pow(std::pow(std::fabs(x) / 126, 4) + std::pow(std::fabs(y) / 126, 4), 0.25);
      const double keep = smoothstep(0.98, 0.74, e);
      const double k = keep / (SS * SS);
      px[size_t(py * N + pxi)] = {mkdata::dac(sum.r * k), mkdata::dac(sum.g * k),
                                  mkdata::dac(sum.b * k)};
    }
  }
  // The iris and pupil are seen from close up at the start and the end: they count four
  // times when the palette is chosen.
  std::vector<Rgb6> train = px;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
      if ((x - 128) * (x - 128) + (y - 128) * (y - 128) < 50 * 50)
        for (int k = 0; k < 3; ++k) train.push_back(px[size_t(y * N + x)]);
  // The pupil's dark glow fills the whole screen at the deepest zoom: its few colours are
  // kept exactly, so no neighbouring dark skin tone stands in for them.
  std::vector<Rgb6> pupil;
  for (int y = 128 - 14; y < 128 + 14; ++y)
    for (int x = 128 - 14; x < 128 + 14; ++x) {
      const Rgb6& c = px[size_t(y * N + x)];
      if ((x - 128) * (x - 128) + (y - 128) * (y - 128) < 13 * 13 && pupil.size() < 24 &&
          std::find(pupil.begin(), pupil.end(), c) == pupil.end())
        pupil.push_back(c);
    }
  std::sort(pupil.begin(), pupil.end());
  std::vector<Rgb6> pal = mkdata::make_palette(train, 256 - 17 - int(pupil.size()));
  pal.insert(pal.begin(), pupil.begin(), pupil.end());
  std::vector<Rgb6> full(256, Rgb6{0, 0, 0});
  const std::vector<Rgb6> ramp = mkdata::title_ramp();
  for (int i = 0; i < 16; ++i) full[size_t(1 + i)] = ramp[size_t(i)];
  for (size_t i = 0; i < pal.size(); ++i) full[17 + i] = pal[i];
  mkdata::Bytes picture(N * N), palette(768);
  for (int i = 0; i < N * N; ++i) {
    const Rgb6& c = px[size_t(i)];
    picture[size_t(i)] = (c[0] | c[1] | c[2]) == 0 ? 0 : uint8_t(mkdata::nearest(full, c, 17));
  }
  for (int i = 0; i < 256; ++i)
    for (int a = 0; a < 3; ++a) palette[size_t(i * 3 + a)] = full[size_t(i)][size_t(a)];
  return {{"VELQUARY.013", picture}, {"VELQUARY.014", palette}};
}

}  // namespace

MKDATA_REGISTER("eye picture and palette", make);
