// Musical notation for the song: note names, chord symbols and their voicings, melodies
// written as text, drum and bass grids, and the placement of beats on the tick grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/music/smf.h"

namespace mkdata::score {

constexpr int kDivision = 96;  // ticks per quarter note

// "C4" = 60, "F#3", "Bb2".
int pitch(const std::string& name);

struct Chord {
  int root;                // pitch class
  std::vector<int> tones;  // intervals above the root
  int bass;                // pitch class of the bass note (the root unless "/X")
};
// "Dm9", "Bbmaj7", "A7sus4", "Dm/C", ...
Chord chord(const std::string& symbol);
// The chord's tones, each in the octave nearest `center`, ascending.
std::vector<int> voicing(const Chord& c, int center);
// The chord's tones stacked upward from `low` over `octaves`.
std::vector<int> spread(const Chord& c, int low, int octaves);

// A deterministic velocity spread.
class Humanizer {
 public:
  explicit Humanizer(uint32_t seed) : s_(seed) {}
  int vel(int v, int range);

 private:
  uint32_t s_;
};

// A stretch of the song: beats are counted from its first tick.
struct Span {
  uint32_t t0;
  int beats;
  uint32_t at(double beat) const { return t0 + uint32_t(beat * kDivision + 0.5); }
  uint32_t len(double beats_) const { return uint32_t(beats_ * kDivision + 0.5); }
};

// Melody text: "A4:1.5 G4:.5 F4 E4 | D4:2 r C4" (durations in beats, default 1; r rests;
// bars are for reading only). `legato` is the sounding share of each note.
void melody(smf::Track& t, int chan, const Span& s, double from_beat, const std::string& text,
            int vel, Humanizer& h, int transpose = 0, double legato = 0.9);

// Drum grid of 16 steps a bar: X accent, x normal, o ghost, . nothing.
void drums(smf::Track& t, const Span& s, double from_beat, int bars, int key,
           const std::string& grid, int vel, Humanizer& h);

// Bass grid of 8 steps a bar over one chord a bar: R root, O octave, 5 fifth, 3 third,
// 7 seventh, - held, . rest. `low` is the lowest root allowed.
void bass(smf::Track& t, int chan, const Span& s, double from_beat,
          const std::vector<std::string>& chords, const std::string& grid, int low, int vel,
          Humanizer& h);

// Sustained chords, one per `beats_each`, voiced near `center`.
void pads(smf::Track& t, int chan, const Span& s, double from_beat,
          const std::vector<std::string>& chords, double beats_each, int center, int vel,
          Humanizer& h);

// Arpeggio of sixteenths over chords (one per `beats_each`); `order` indexes the chord's
// spread tones.
void arpeggio(smf::Track& t, int chan, const Span& s, double from_beat,
              const std::vector<std::string>& chords, double beats_each,
              const std::vector<int>& order, int low, int vel, Humanizer& h, double step = 0.25);

// A controller ramp (expression, volume, ...) in steps of a quarter beat.
void ramp(smf::Track& t, int chan, const Span& s, int controller, double from_beat, double to_beat,
          int from, int to);

// A pitch bend glide from `from` to `to` (-8192..8191) in steps of an eighth of a beat.
void glide(smf::Track& t, int chan, const Span& s, double from_beat, double to_beat, int from,
           int to);

// The sustain pedal caught at each chord change: up just before it, down on it.
void pedal(smf::Track& t, int chan, const Span& s, double from_beat, int changes,
           double beats_each);

}  // namespace mkdata::score
