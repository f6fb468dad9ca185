#include "host/yuv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace host {

namespace {

// Per palette entry: Y, U and V in 1/256 steps so that four of them average exactly, and U
// and V as a chroma sample that covers that entry alone.
struct Lut {
  std::array<uint8_t, 256> y, u1, v1;
  std::array<int32_t, 256> u, v;
};

// Takes the sum of four values in 1/256 steps, so dividing by 1024 gives the mean, and 512 rounds
// it. Two samples of 240 and two of 128 sum to 188416, which gives 184.
uint8_t mean4(int32_t sum) {
  return uint8_t(std::clamp((sum + 512) >> 10, 0, 255));
}

Lut lut_of(const std::array<uint8_t, 768>& rgb8) {
  Lut l{};
  for (int i = 0; i < 256; ++i) {
    const double r = rgb8[size_t(i) * 3] / 255.0, g = rgb8[size_t(i) * 3 + 1] / 255.0,
                 b = rgb8[size_t(i) * 3 + 2] / 255.0;
    // Limited range: black gives 16, white 235.
    l.y[size_t(i)] = uint8_t(std::lround(16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b)));
    l.u[size_t(i)] =
        int32_t(std::lround(256 * (128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b))));
    l.v[size_t(i)] =
        int32_t(std::lround(256 * (128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b))));
    // The entry counted four times, so the shortcut for doubled pixels gives exactly what the
    // general path would.
    l.u1[size_t(i)] = mean4(4 * l.u[size_t(i)]);
    l.v1[size_t(i)] = mean4(4 * l.v[size_t(i)]);
  }
  return l;
}

// `value(i)` for i below `n`, each `k` times over: 8-byte stores, each overlapping the next
// one's bytes, and plain ones at the row's end so that nothing lands past it.
template <class Value>
void spread(uint8_t* dst, int n, int k, Value value) {
  int i = 0;
  if (k == 1) {
    for (; i < n; ++i) dst[i] = value(i);
    return;
  }
  if (k <= 8)
    for (; size_t(i) * k + 8 <= size_t(n) * k; ++i) {
      const uint64_t eight = 0x0101010101010101ull * value(i);
      std::memcpy(dst + size_t(i) * k, &eight, 8);
    }
  for (; i < n; ++i) std::memset(dst + size_t(i) * k, value(i), size_t(k));
}

}  // namespace

void picture_to_yuv420(const pc::Picture& p, int width, int height, const YuvPlanes& out, int first,
                       int end) {
  const int cw = width / 2;
  if (p.rows <= 0 || p.width <= 0 || p.pixels.size() < size_t(p.rows) * p.width) {
    for (int cy = first; cy < end; ++cy) {
      std::memset(out.y + size_t(2 * cy) * out.stride, 16, size_t(width));
      std::memset(out.y + size_t(2 * cy + 1) * out.stride, 16, size_t(width));
      std::memset(out.u + size_t(cy) * out.chroma_stride, 128, size_t(cw));
      std::memset(out.v + size_t(cy) * out.chroma_stride, 128, size_t(cw));
    }
    return;
  }
  const Lut l = lut_of(p.rgb8);
  std::vector<int> col(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) col[size_t(x)] = int(int64_t(x) * p.width / width);
  auto row = [&](int y) { return int(int64_t(y) * p.rows / height); };
  auto src = [&](int r) { return &p.pixels[size_t(r) * p.width]; };
  // A recording at a whole multiple of the picture's width: every pixel k times, and for an
  // even k every chroma sample within one pixel's columns.
  const int k = width % p.width == 0 ? width / p.width : 0;
  const int per_chroma = k % 2 == 0 ? k / 2 : 0;

  for (int y = 2 * first; y < 2 * end; ++y) {
    uint8_t* dst = out.y + size_t(y) * out.stride;
    if (y > 2 * first && row(y) == row(y - 1)) {
      std::memcpy(dst, dst - out.stride, size_t(width));
      continue;
    }
    const uint8_t* s = src(row(y));
    if (k > 0) {
      spread(dst, p.width, k, [&](int x) { return l.y[s[x]]; });
    } else {
      for (int x = 0; x < width; ++x) dst[x] = l.y[s[col[size_t(x)]]];
    }
  }

  for (int cy = first; cy < end; ++cy) {
    const int r0 = row(2 * cy), r1 = row(2 * cy + 1);
    uint8_t* du = out.u + size_t(cy) * out.chroma_stride;
    uint8_t* dv = out.v + size_t(cy) * out.chroma_stride;
    if (cy > first && r0 == row(2 * cy - 2) && r1 == row(2 * cy - 1)) {
      std::memcpy(du, du - out.chroma_stride, size_t(cw));
      std::memcpy(dv, dv - out.chroma_stride, size_t(cw));
      continue;
    }
    const uint8_t* a = src(r0);
    const uint8_t* b = src(r1);
    // Each chroma sample covers one pixel of each of its rows.
    if (per_chroma && r0 == r1) {
      spread(du, p.width, per_chroma, [&](int x) { return l.u1[a[x]]; });
      spread(dv, p.width, per_chroma, [&](int x) { return l.v1[a[x]]; });
      continue;
    }
    if (per_chroma) {
      spread(du, p.width, per_chroma, [&](int x) { return mean4(2 * (l.u[a[x]] + l.u[b[x]])); });
      spread(dv, p.width, per_chroma, [&](int x) { return mean4(2 * (l.v[a[x]] + l.v[b[x]])); });
      continue;
    }
    for (int cx = 0; cx < cw; ++cx) {
      const int c0 = col[size_t(2 * cx)], c1 = col[size_t(2 * cx + 1)];
      const uint8_t q[4] = {a[c0], a[c1], b[c0], b[c1]};
      const int32_t su = l.u[q[0]] + l.u[q[1]] + l.u[q[2]] + l.u[q[3]];
      const int32_t sv = l.v[q[0]] + l.v[q[1]] + l.v[q[2]] + l.v[q[3]];
      du[cx] = mean4(su);
      dv[cx] = mean4(sv);
    }
  }
}

void picture_to_yuv420(const pc::Picture& p, int width, int height, std::vector<uint8_t>& out) {
  const size_t luma = size_t(width) * height, chroma = luma / 4;
  out.resize(luma + 2 * chroma);
  const YuvPlanes planes{out.data(), out.data() + luma, out.data() + luma + chroma, width,
                         width / 2};
  picture_to_yuv420(p, width, height, planes, 0, height / 2);
}

bool converts_alike(const pc::Picture& a, const pc::Picture& b) {
  return a.width == b.width && a.rows == b.rows && a.pixels == b.pixels && a.rgb8 == b.rgb8;
}

}  // namespace host
