/*
 * Turns note names, chord symbols and step grids into notes, controller changes and pitch bends on
 * a track. Text is parsed down to pitch classes 0..11, which are then folded into a register given
 * by a centre or a lowest pitch. Positions stay in fractional beats and become ticks only through
 * the Span, each from its absolute beat, so rounding does not pile up. Functions that play notes
 * draw velocities from the caller's Humanizer, whose state moves on with each note, so the order
 * of calls affects the result.
 */
#include "mkdata/music/score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

namespace mkdata::score {

namespace {
// Leaves i on the first character after the accidentals, where callers read the octave or chord
// quality. s[i] must be a letter A to G, as it indexes the table. "Bb2" gives 11 - 1 = 10 with i =
// 2.
int pitch_class(const std::string& s, size_t& i) {
  static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int pc = kBase[std::toupper(s[i]) - 'A'];
  ++i;
  while (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
  // C++ remainders keep the sign, so 12 is added first: Cb is -1 and becomes 11.
  return (pc + 12) % 12;
}
}  // namespace

int pitch(const std::string& name) {
  size_t i = 0;
  const int pc = pitch_class(name, i);
  // The octave of B# or Cb follows the letter, as written.
  int shift = 0;
  // The pitch class has wrapped by now, so the octave is put back: Cb4 is 60 + 11 - 12 = 59, and
  // B#3 is 48 + 0 + 12 = 60.
  const char letter = char(std::toupper(name[0]));
  if (letter == 'C' && pc == 11) shift = -12;
  if (letter == 'B' && pc == 0) shift = 12;
  const int octave = std::stoi(name.substr(i));
  return 12 * (octave + 1) + pc + shift;
}

Chord chord(const std::string& symbol) {
  static const std::map<std::string, std::vector<int>> kQuality = {{"", {0, 4, 7}},
                                                                   {"m", {0, 3, 7}},
                                                                   {"7", {0, 4, 7, 10}},
                                                                   {"m7", {0, 3, 7, 10}},
                                                                   {"maj7", {0, 4, 7, 11}},
                                                                   {"m9", {0, 3, 7, 10, 14}},
                                                                   {"add9", {0, 4, 7, 14}},
                                                                   {"madd9", {0, 3, 7, 14}},
                                                                   {"sus4", {0, 5, 7}},
                                                                   {"7sus4", {0, 5, 7, 10}},
                                                                   {"maj9", {0, 4, 7, 11, 14}},
                                                                   {"sus2", {0, 2, 7}},
                                                                   {"6", {0, 4, 7, 9}},
                                                                   {"m6", {0, 3, 7, 9}},
                                                                   {"m11", {0, 3, 7, 10, 14, 17}},
                                                                   {"6/9", {0, 4, 7, 9, 14}},
                                                                   {"5", {0, 7}},
                                                                   {"7b9", {0, 4, 7, 10, 13}}};
  size_t i = 0;
  Chord c;
  c.root = pitch_class(symbol, i);
  // A slash names the bass note, unless it belongs to the quality ("6/9").
  const std::string rest = symbol.substr(i);
  // The whole rest is looked up before any slash is searched for. "Dm/C" leaves "m/C": quality
  // "m", then bass C read from index 3 of the symbol. An unknown quality makes at() throw.
  const size_t slash = kQuality.count(rest) ? std::string::npos : rest.find('/');
  c.tones = kQuality.at(rest.substr(0, slash));
  c.bass = c.root;
  if (slash != std::string::npos) {
    size_t j = i + slash + 1;
    c.bass = pitch_class(symbol, j);
  }
  return c;
}

std::vector<int> voicing(const Chord& c, int center) {
  std::vector<int> out;
  for (int iv : c.tones) {
    const int pc = (c.root + iv) % 12;
    // Each tone gets the one pitch of its class in center - 6 .. center + 5; the double modulo
    // keeps the offset in 0..11. Around 60, C major becomes 55, 60, 64, an inversion rather than a
    // root position.
    int p = center - 6 + ((pc - (center - 6)) % 12 + 12) % 12;
    out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<int> spread(const Chord& c, int low, int octaves) {
  std::vector<int> out;
  for (int o = 0; o < octaves; ++o)
    for (int iv : c.tones) {
      const int pc = (c.root + iv) % 12;
      // Ninths and elevenths fold into the same octave as the other tones, so the first entry
      // after sorting need not be the root: Dm9 from 48 starts 48, 50, 52, 53, 57.
      out.push_back(low + ((pc - low) % 12 + 12) % 12 + 12 * o);
    }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

int Humanizer::vel(int v, int range) {
  s_ = s_ * 1103515245u + 12345u;
  // The high half is used because the low bits of such a generator repeat quickly. A range of 5
  // gives 0..10, less 5. The clamp keeps out 0, which MIDI reads as a note off.
  const int r = int((s_ >> 16) % uint32_t(2 * range + 1)) - range;
  return std::clamp(v + r, 1, 127);
}

void melody(smf::Track& t, int chan, const Span& s, double from_beat, const std::string& text,
            int vel, Humanizer& h, int transpose, double legato) {
  std::istringstream in(text);
  std::string tok;
  double beat = from_beat;
  while (in >> tok) {
    // A bar line may touch a note, as in "|D4"; a token that was only a bar takes no time.
    std::erase(tok, '|');
    if (tok.empty()) continue;
    double dur = 1.0;
    const size_t colon = tok.find(':');
    if (colon != std::string::npos) dur = std::stod(tok.substr(colon + 1));
    const std::string name = tok.substr(0, colon);
    if (name != "r") {
      // A trailing '>' accents the note.
      const bool accent = !name.empty() && name.back() == '>';
      const int p = pitch(accent ? name.substr(0, name.size() - 1) : name) + transpose;
      // At least one tick, since a very short duration could round to none. The accent stands
      // before the colon, as in "A4>:2".
      t.note(chan, s.at(beat), std::max<uint32_t>(1, s.len(dur * legato)), p,
             h.vel(vel + (accent ? 14 : 0), 5));
    }
    beat += dur;
  }
}

void drums(smf::Track& t, const Span& s, double from_beat, int bars, int key,
           const std::string& grid, int vel, Humanizer& h) {
  std::string g;
  for (char c : grid)
    if (c != ' ' && c != '|') g += c;
  const int steps = int(g.size());
  for (int bar = 0; bar < bars; ++bar)
    for (int i = 0; i < 16; ++i) {
      // The step index runs on across bars, so a 32-step grid alternates two bars. At least one
      // step must remain once blanks and bars are stripped, or the modulo divides by zero.
      const char c = g[size_t((bar * 16 + i) % steps)];
      if (c == '.') continue;
      const int v = c == 'X' ? vel + 20 : c == 'o' ? vel - 30 : vel;
      t.note(9, s.at(from_beat + bar * 4 + i * 0.25), s.len(0.2), key, h.vel(v, 6));
    }
}

void bass(smf::Track& t, int chan, const Span& s, double from_beat,
          const std::vector<std::string>& chords, const std::string& grid, int low, int vel,
          Humanizer& h) {
  std::string g;
  for (char c : grid)
    if (c != ' ' && c != '|') g += c;
  for (size_t bar = 0; bar < chords.size(); ++bar) {
    const Chord c = chord(chords[bar]);
    // The lowest pitch of the bass class at or above low: for C over 28 it is 28 + 8 = 36.
    const int root = low + ((c.bass - low) % 12 + 12) % 12;
    const int third =
        root + (std::find(c.tones.begin(), c.tones.end(), 3) != c.tones.end() ? 3 : 4);
    const int seventh =
        root + (std::find(c.tones.begin(), c.tones.end(), 11) != c.tones.end() ? 11 : 10);
    for (int i = 0; i < 8; ++i) {
      // Unlike the drum grid, this one starts afresh in each bar, and holds stop at the bar's end.
      // "R--." sounds for 1.5 - 0.06 beats, 138 of 144 ticks, leaving a gap before the next note.
      const char k = g[size_t(i) % g.size()];
      if (k == '.' || k == '-') continue;
      int held = 1;
      while (i + held < 8 && g[size_t(i + held) % g.size()] == '-') ++held;
      const int p = k == 'O'   ? root + 12
                    : k == '5' ? root + 7
                    : k == '3' ? third
                    : k == '7' ? seventh
                               : root;
      t.note(chan, s.at(from_beat + double(bar) * 4 + i * 0.5), s.len(held * 0.5 - 0.06), p,
             h.vel(vel + (i % 2 == 0 ? 6 : -4), 4));
    }
  }
}

void pads(smf::Track& t, int chan, const Span& s, double from_beat,
          const std::vector<std::string>& chords, double beats_each, int center, int vel,
          Humanizer& h) {
  for (size_t i = 0; i < chords.size(); ++i) {
    const double b = from_beat + double(i) * beats_each;
    for (int p : voicing(chord(chords[i]), center))
      t.note(chan, s.at(b), s.len(beats_each - 0.05), p, h.vel(vel, 4));
  }
}

void arpeggio(smf::Track& t, int chan, const Span& s, double from_beat,
              const std::vector<std::string>& chords, double beats_each,
              const std::vector<int>& order, int low, int vel, Humanizer& h, double step) {
  // Rounded, as the division may fall just short of a whole number.
  const int per_chord = int(std::lround(beats_each / step));
  for (size_t i = 0; i < chords.size(); ++i) {
    const std::vector<int> tones = spread(chord(chords[i]), low, 2);
    for (int k = 0; k < per_chord; ++k) {
      // Both the pattern and the tones wrap: a triad spreads to 6 tones, so index 7 plays tone 1.
      // The pattern restarts with each chord.
      const int idx = order[size_t(k) % order.size()] % int(tones.size());
      const double b = from_beat + double(i) * beats_each + k * step;
      t.note(chan, s.at(b), s.len(step * 0.8), tones[size_t(idx)],
             h.vel(vel + (k % 4 == 0 ? 8 : 0), 5));
    }
  }
}

void ramp(smf::Track& t, int chan, const Span& s, int controller, double from_beat, double to_beat,
          int from, int to) {
  // At least one step, so the division below holds for an empty stretch and both end values are
  // considered.
  const int steps = std::max(1, int(std::lround((to_beat - from_beat) * 4)));
  int last = -1;
  for (int i = 0; i <= steps; ++i) {
    const int v = int(std::lround(from + double(to - from) * i / steps));
    // Repeated values are dropped to spare events; -1 lets a starting value of 0 through.
    if (v == last) continue;
    last = v;
    t.cc(chan, s.at(from_beat + (to_beat - from_beat) * i / steps), controller, v);
  }
}

void glide(smf::Track& t, int chan, const Span& s, double from_beat, double to_beat, int from,
           int to) {
  const int steps = std::max(1, int(std::lround((to_beat - from_beat) * 8)));
  // The end is included, so the bend lands exactly on its target; repeats are sent too, unlike in
  // ramp.
  for (int i = 0; i <= steps; ++i)
    t.bend(chan, s.at(from_beat + (to_beat - from_beat) * i / steps),
           int(std::lround(from + double(to - from) * i / steps)));
}

void pedal(smf::Track& t, int chan, const Span& s, double from_beat, int changes,
           double beats_each) {
  for (int i = 0; i < changes; ++i) {
    const double b = from_beat + i * beats_each;
    // Down 2 ticks after the chord starts, so the pedal catches the new notes, and up a tenth of a
    // beat before the next change, which frees the old ones.
    t.cc(chan, s.at(b + 0.02), 64, 127);
    t.cc(chan, s.at(b + beats_each - 0.1), 64, 0);
  }
}

}  // namespace mkdata::score
