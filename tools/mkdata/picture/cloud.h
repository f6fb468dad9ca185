// Point pictures for the morph: shapes drawn as candidate pixels, thinned to a fixed count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata::cloud {

struct Point {
  uint8_t x, y, c;
};

// The generators' own random numbers: the same sequence on every machine.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : s_(seed) {}
  uint32_t next() {
    s_ = s_ * 1664525u + 1013904223u;
    return s_ >> 8;
  }
  double unit() { return (next() + 0.5) / 16777216.0; }  // (0, 1)
  uint32_t below(uint32_t n) { return uint32_t(unit() * n); }

 private:
  uint32_t s_;
};

// A pixel the shape covers, with its colour index and how much it wants to be kept.
struct Candidate {
  int x, y;
  int c;
  double weight;
};

// Exactly n points out of the candidates, heavier ones first, spread by chance.
std::vector<Point> thin(const std::vector<Candidate>& cand, size_t n, uint32_t seed);

// Text in the stroke font, centred at (cx, cy); letter cell 4 x 6 units.
struct TextStyle {
  double sx, sy;  // pixels per unit
  double stroke;  // pen width in units
  double gap;     // between letters, in units
};
// Pixels covered by the text, each once, with its position for colouring.
std::vector<Candidate> text(const std::string& s, double cx, double cy, const TextStyle& st);

// The nine pictures of the scene, n points each.
std::vector<std::vector<Point>> pictures(size_t n);

// Reorders each picture so that point i travels a short way from picture to picture.
void pair_up(std::vector<std::vector<Point>>& pics);

}  // namespace mkdata::cloud
