// The demo's song: an original piece in D minor for General MIDI, in sections that follow
// the scenes. Each section is written in beats; the tempo of each is then chosen so that it
// begins exactly where its scene begins on the scene clock.
//
// To change the music: the themes and progressions are text near the top, the grooves are
// grids, and each section is one function that places parts by beat. The table in
// make_song() gives each section its scene time and its length in beats; a section's tempo
// follows from the two, so keep the beats near duration x tempo / 60 for the feel wanted.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "machine/timeline.h"
#include "mkdata/music/score.h"
#include "mkdata/music/smf.h"
#include "mkdata/music/tickclock.h"
#include "mkdata/registry.h"

namespace mkdata {

namespace timeline = vq::timeline;

namespace {

using score::kDivision;
using score::Span;

// Channels and their General MIDI programs.
enum Chan {
  kPad = 0,
  kStrings = 1,
  kBass = 2,
  kArp = 3,
  kLead = 4,
  kKeys = 5,
  kTexture = 6,
  kChoir = 7,
  kDrums = 9
};
enum Program {
  kWarmPad = 89,
  kSynthStrings = 50,
  kSynthBass = 38,
  kCrystal = 98,
  kSawLead = 81,
  kSquareLead = 80,
  kElectricPiano = 4,
  kSweepPad = 95,
  kAtmosphere = 99,
  kChoirAahs = 52,
  kFlute = 73,
  kStringEnsemble = 48,
  kReverseCymbal = 119
};
// Drum keys.
enum Drum {
  kKick = 36,
  kRim = 37,
  kSnare = 38,
  kClap = 39,
  kClosedHat = 42,
  kPedalHat = 44,
  kOpenHat = 46,
  kLowTom = 45,
  kMidTom = 47,
  kHighTom = 50,
  kCrash = 49,
  kRide = 51,
  kShaker = 70,
  kTambourine = 54
};
// Controllers.
enum Cc { kVolume = 7, kPan = 10, kExpression = 11, kReverb = 91, kChorus = 93 };

struct Song {
  smf::Track conductor{"VelvetQuarry"};
  smf::Track drums{"Drums"}, bass{"Bass"}, pad{"Pad"}, strings{"Strings"}, arp{"Arpeggio"},
      lead{"Lead"}, keys{"Keys"}, texture{"Texture"}, choir{"Choir"};
  score::Humanizer h{20261220};
};

// ---- Themes -------------------------------------------------------------------------------

// Theme A: a falling line that answers itself, over its own eight bars.
const std::vector<std::string> kChordsA = {"Dm",  "Bbmaj7", "F",      "Cadd9",
                                           "Gm7", "Bb",     "A7sus4", "A7"};
const char* kThemeA =
    "D5:1.5 C5:.5 A4 G4 | A4:3 F4 | G4:1.5 A4:.5 C5 A4 | D4:4 |"
    "G4:1.5 A4:.5 Bb4 D5 | C5:2 Bb4 A4 | A4:1.5 G4:.5 E4 D4 | E4:3 r";

// Theme B: the rising development.
const std::vector<std::string> kChordsB = {"Bbmaj7", "C",      "Dm",     "Dm/C",
                                           "Gm7",    "Bbmaj7", "A7sus4", "A7"};
const char* kThemeB =
    "F4:.5 G4:.5 A4 C5 D5 | E5:2 D5 C5 | A4:3 D5 | C5:2 A4:2 |"
    "Bb4 A4 G4 F4 | D5:2 F5 E5 | D5:2 A4:2 | C#5:3 r";

// Theme A mirrored about A4 in the scale, for the mirrored relief.
const std::vector<std::string> kChordsMirror = {"Bbmaj7", "F", "Bbmaj7", "Dm", "Gm9", "A7sus4"};
const char* kThemeMirror =
    "E4:1.5 F4:.5 A4 Bb4 | A4:3 C5 | Bb4:1.5 A4:.5 F4 A4 | D5:4 | G4:2 Bb4:2 | A4:4";

// The tree's song: a slow flute line.
const std::vector<std::string> kChordsTree = {"Fmaj7",  "Em7", "Dm9", "Cmaj7",
                                              "Bbmaj7", "Am7", "Gm9", "A7sus4"};
const char* kThemeTree =
    "A4:2 C5:2 | B4:2 G4:2 | F4 E4 D4 E4 | G4:4 |"
    "F4:2 A4:2 | C5:2 E5:2 | D5:1.5 C5:.5 Bb4 A4 | A4:4";

const std::vector<std::string> kChordsIntro = {"Dm9", "Bbmaj7", "Gm9", "A7sus4"};
const std::vector<std::string> kChordsGroove = {"Dm", "Bb", "F", "C"};

// ---- Grooves ------------------------------------------------------------------------------

const char* kFourFloor = "X...x...x...x...";
const char* kHalfKick = "x.........x.....";
const char* kBackbeat = "....x.......x...";
const char* kHalfSnare = "........x.......";
const char* kEighthHats = "x.o.x.o.x.o.x.o.";
const char* kSixteenthHats = "xoxoXoxoxoxoXoxo";
const char* kOffbeatOpen = "..x...x...x...x.";

const char* kBassPulse = "R-.RR-5O";
const char* kBassDrive = "RRORRO5R";
const char* kBassLong = "R-------";
const char* kBassWalk = "R--5O-3-";

void crash(Song& s, const Span& sp, double beat, int vel) {
  s.drums.note(kDrums, sp.at(beat), sp.len(2), kCrash, vel);
}

// One bar of sixteenth-note fill on the toms and snare, louder towards the end.
void fill(Song& s, const Span& sp, double beat, int vel) {
  const int keys[16] = {kSnare, kSnare,  kHighTom, kHighTom, kSnare, kHighTom, kMidTom, kMidTom,
                        kSnare, kMidTom, kLowTom,  kLowTom,  kSnare, kSnare,   kLowTom, kKick};
  for (int i = 0; i < 16; ++i)
    s.drums.note(kDrums, sp.at(beat + i * 0.25), sp.len(0.2), keys[i],
                 s.h.vel(vel - 20 + i * 2, 4));
}

// A snare roll that grows over `beats`.
void roll(Song& s, const Span& sp, double beat, double beats, int from, int to) {
  const int n = int(beats * 4);
  for (int i = 0; i < n; ++i)
    s.drums.note(kDrums, sp.at(beat + i * 0.25), sp.len(0.2), kSnare, from + (to - from) * i / n);
}

std::vector<std::string> repeat(const std::vector<std::string>& v, int times) {
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), v.begin(), v.end());
  return out;
}

// ---- Sections -----------------------------------------------------------------------------

void setup(Song& s) {
  struct Voice {
    smf::Track* t;
    int chan, program, volume, pan, reverb, chorus;
  };
  const Voice voices[] = {{&s.pad, kPad, kWarmPad, 92, 52, 80, 40},
                          {&s.strings, kStrings, kSynthStrings, 84, 76, 90, 20},
                          {&s.bass, kBass, kSynthBass, 96, 64, 20, 0},
                          {&s.arp, kArp, kCrystal, 74, 40, 70, 50},
                          {&s.lead, kLead, kSawLead, 84, 60, 72, 30},
                          {&s.keys, kKeys, kElectricPiano, 82, 70, 70, 40},
                          {&s.texture, kTexture, kSweepPad, 74, 30, 100, 60},
                          {&s.choir, kChoir, kChoirAahs, 80, 84, 100, 20},
                          {&s.drums, kDrums, 0, 100, 64, 40, 0}};
  for (const Voice& v : voices) {
    v.t->program(v.chan, 0, v.program);
    v.t->cc(v.chan, 0, kVolume, v.volume);
    v.t->cc(v.chan, 0, kPan, v.pan);
    v.t->cc(v.chan, 0, kReverb, v.reverb);
    v.t->cc(v.chan, 0, kChorus, v.chorus);
    v.t->cc(v.chan, 0, kExpression, 127);
  }
  s.conductor.meta(0, 0x01, "VelvetQuarry - music for the demo, General MIDI");
  s.conductor.time_signature(0, 4, 2);
}

// Morph: pads and a crystal arpeggio rise out of silence.
void dawn(Song& s, const Span& sp) {
  score::ramp(s.pad, kPad, sp, kExpression, 0, 12, 30, 120);
  score::pads(s.pad, kPad, sp, 0, {"Dm9", "Bbmaj7", "Gm9", "A7sus4", "Dm9", "Bbmaj7", "Gm9", "A7"},
              4, 60, 70, s.h);
  score::ramp(s.arp, kArp, sp, kExpression, 8, 20, 40, 110);
  score::arpeggio(s.arp, kArp, sp, 8, {"Gm9", "A7sus4", "Dm9", "Bbmaj7", "Gm9", "A7"}, 4,
                  {0, 2, 4, 3, 5, 4, 2, 1}, 62, 60, s.h);
  score::pads(s.strings, kStrings, sp, 16, {"Dm9", "Bbmaj7", "Gm9", "A7"}, 4, 69, 56, s.h);
  s.bass.note(kBass, sp.at(16), sp.len(15.5), score::pitch("D2"), 62);
  score::melody(s.keys, kKeys, sp, 24, "D5:1.5 C5:.5 A4:2 | G4:1.5 A4:.5 E4:2", 58, s.h);
}

// Between morph and eye: one held breath and a rising cymbal.
void breath(Song& s, const Span& sp) {
  score::pads(s.pad, kPad, sp, 0, {"Bbmaj7", "A7sus4"}, 4, 60, 64, s.h);
  score::ramp(s.choir, kChoir, sp, kExpression, 0, 7, 20, 110);
  score::pads(s.choir, kChoir, sp, 4, {"A7sus4"}, 4, 64, 70, s.h);
  s.texture.program(kTexture, sp.at(0), kReverseCymbal);
  s.texture.note(kTexture, sp.at(5), sp.len(3), score::pitch("C5"), 90);
  score::melody(s.lead, kLead, sp, 4, "A4:2 E5:2", 60, s.h);
}

// Eye: the band enters and theme A is heard for the first time.
void eye(Song& s, const Span& sp) {
  s.texture.program(kTexture, sp.at(0), kSweepPad);
  crash(s, sp, 0, 84);
  score::drums(s.drums, sp, 0, 1, kClosedHat, "x.o.x.o.x.o.xoxo", 60, s.h);
  score::drums(s.drums, sp, 4, 8, kKick, kHalfKick, 88, s.h);
  score::drums(s.drums, sp, 4, 8, kRim, kBackbeat, 72, s.h);
  score::drums(s.drums, sp, 4, 8, kClosedHat, kEighthHats, 62, s.h);
  score::bass(s.bass, kBass, sp, 4, kChordsA, kBassPulse, 38, 86, s.h);
  score::pads(s.pad, kPad, sp, 0, {"Dm9"}, 4, 60, 60, s.h);
  score::pads(s.pad, kPad, sp, 4, kChordsA, 4, 60, 58, s.h);
  score::arpeggio(s.keys, kKeys, sp, 4, kChordsA, 4, {0, 2, 1, 3}, 57, 54, s.h, 0.5);
  score::melody(s.lead, kLead, sp, 4, kThemeA, 80, s.h);
  fill(s, sp, 32, 76);
  score::ramp(s.texture, kTexture, sp, kExpression, 20, 36, 30, 90);
  score::pads(s.texture, kTexture, sp, 20, {"Gm9", "Gm9", "A7sus4", "A7"}, 4, 72, 60, s.h);
}

// Flame scroller: four on the floor, a driving bass, theme A an octave up.
void flame(Song& s, const Span& sp) {
  s.arp.program(kArp, sp.at(0), kSawLead);
  s.arp.cc(kArp, sp.at(0), kVolume, 60);
  crash(s, sp, 0, 110);
  score::drums(s.drums, sp, 0, 8, kKick, kFourFloor, 100, s.h);
  score::drums(s.drums, sp, 0, 7, kClap, kBackbeat, 90, s.h);
  score::drums(s.drums, sp, 0, 8, kClosedHat, kSixteenthHats, 66, s.h);
  score::drums(s.drums, sp, 0, 8, kOpenHat, kOffbeatOpen, 70, s.h);
  fill(s, sp, 28, 100);
  score::bass(s.bass, kBass, sp, 0, kChordsA, kBassDrive, 38, 96, s.h);
  score::arpeggio(s.arp, kArp, sp, 0, kChordsA, 4, {0, 1, 2, 4, 3, 2, 1, 2}, 57, 70, s.h);
  score::pads(s.strings, kStrings, sp, 0, kChordsA, 4, 64, 66, s.h);
  score::melody(s.lead, kLead, sp, 0, kThemeA, 96, s.h, 12, 0.8);
}

// After the fire: no drums, a long chord and the motif on the piano.
void interlude(Song& s, const Span& sp) {
  s.arp.program(kArp, sp.at(0), kCrystal);
  s.arp.cc(kArp, sp.at(0), kVolume, 74);
  score::pads(s.pad, kPad, sp, 0, {"Gm9", "A7sus4"}, 4, 60, 76, s.h);
  score::pads(s.texture, kTexture, sp, 0, {"Gm9", "A7sus4"}, 4, 67, 74, s.h);
  s.bass.note(kBass, sp.at(0), sp.len(3.8), score::pitch("G1"), 70);
  s.bass.note(kBass, sp.at(4), sp.len(3.8), score::pitch("A1"), 70);
  score::melody(s.keys, kKeys, sp, 0, "D5:1.5 C5:.5 A4:2 | G4:1.5 A4:.5 E4:2", 64, s.h);
  s.drums.note(kDrums, sp.at(7), sp.len(1), kRide, 50);
}

// Zoom: theme B on the piano, then on the lead, then theme A against B.
void zoom(Song& s, const Span& sp) {
  // Bars 1-8: half time, piano.
  score::drums(s.drums, sp, 0, 8, kKick, kHalfKick, 86, s.h);
  score::drums(s.drums, sp, 0, 8, kSnare, kHalfSnare, 76, s.h);
  score::drums(s.drums, sp, 0, 8, kShaker, "x.x.x.x.x.x.x.x.", 52, s.h);
  score::bass(s.bass, kBass, sp, 0, kChordsB, kBassLong, 38, 80, s.h);
  score::pads(s.strings, kStrings, sp, 0, kChordsB, 4, 64, 60, s.h);
  score::melody(s.keys, kKeys, sp, 0, kThemeB, 76, s.h);
  fill(s, sp, 28, 70);
  // Bars 9-16: the full groove, theme B on the lead.
  crash(s, sp, 32, 100);
  score::drums(s.drums, sp, 32, 8, kKick, "x.....x...x.....", 92, s.h);
  score::drums(s.drums, sp, 32, 8, kSnare, kBackbeat, 84, s.h);
  score::drums(s.drums, sp, 32, 8, kClosedHat, kSixteenthHats, 60, s.h);
  score::bass(s.bass, kBass, sp, 32, kChordsB, kBassWalk, 38, 88, s.h);
  score::pads(s.pad, kPad, sp, 32, kChordsB, 4, 60, 60, s.h);
  score::arpeggio(s.arp, kArp, sp, 32, kChordsB, 4, {0, 2, 4, 2, 1, 3, 5, 3}, 62, 56, s.h);
  score::melody(s.lead, kLead, sp, 32, kThemeB, 88, s.h);
  // Bars 17-24: theme A, B's line held in the strings above it.
  crash(s, sp, 64, 110);
  score::drums(s.drums, sp, 64, 7, kKick, kFourFloor, 96, s.h);
  score::drums(s.drums, sp, 64, 7, kClap, kBackbeat, 86, s.h);
  score::drums(s.drums, sp, 64, 8, kClosedHat, kSixteenthHats, 64, s.h);
  score::drums(s.drums, sp, 64, 7, kOpenHat, kOffbeatOpen, 64, s.h);
  fill(s, sp, 92, 96);
  score::bass(s.bass, kBass, sp, 64, kChordsA, kBassPulse, 38, 92, s.h);
  score::pads(s.pad, kPad, sp, 64, kChordsA, 4, 60, 62, s.h);
  score::melody(s.strings, kStrings, sp, 64,
                "F5:4 | E5:4 | D5:4 | C5:4 | Bb4:4 | D5:4 | D5:4 | C#5:4", 70, s.h, 0, 0.98);
  score::melody(s.lead, kLead, sp, 64, kThemeA, 92, s.h);
}

// The landscape waits: a snare roll and a rising sweep over one chord.
void hover(Song& s, const Span& sp) {
  score::pads(s.pad, kPad, sp, 0, {"A7sus4", "A7"}, 4, 60, 70, s.h);
  score::ramp(s.texture, kTexture, sp, kExpression, 0, 8, 40, 127);
  score::pads(s.texture, kTexture, sp, 0, {"A7sus4", "A7"}, 4, 69, 80, s.h);
  s.bass.note(kBass, sp.at(0), sp.len(7.8), score::pitch("A1"), 84);
  roll(s, sp, 4, 4, 40, 110);
  score::drums(s.drums, sp, 0, 1, kKick, "x...x...x...x...", 80, s.h);
}

// The flight: the groove, theme A, theme B and theme A again with the choir.
void flight(Song& s, const Span& sp) {
  s.arp.program(kArp, sp.at(0), kSawLead);
  s.arp.cc(kArp, sp.at(0), kVolume, 58);
  crash(s, sp, 0, 116);
  score::drums(s.drums, sp, 0, 27, kKick, kFourFloor, 100, s.h);
  score::drums(s.drums, sp, 0, 27, kClap, kBackbeat, 88, s.h);
  score::drums(s.drums, sp, 0, 12, kClosedHat, kSixteenthHats, 64, s.h);
  score::drums(s.drums, sp, 48, 8, kRide, "x.x.X.x.x.x.X.x.", 66, s.h);
  score::drums(s.drums, sp, 80, 8, kClosedHat, kSixteenthHats, 68, s.h);
  score::drums(s.drums, sp, 16, 24, kOpenHat, kOffbeatOpen, 66, s.h);
  fill(s, sp, 108, 104);
  score::bass(s.bass, kBass, sp, 0, repeat(kChordsGroove, 1), kBassDrive, 38, 94, s.h);
  score::arpeggio(s.arp, kArp, sp, 0, repeat(kChordsGroove, 1), 4, {0, 1, 2, 4, 3, 2, 1, 2}, 57, 66,
                  s.h);
  score::pads(s.pad, kPad, sp, 0, kChordsGroove, 4, 60, 58, s.h);
  // Bars 5-12: theme A.
  score::bass(s.bass, kBass, sp, 16, kChordsA, kBassDrive, 38, 94, s.h);
  score::arpeggio(s.arp, kArp, sp, 16, kChordsA, 4, {0, 1, 2, 4, 3, 2, 1, 2}, 57, 66, s.h);
  score::pads(s.pad, kPad, sp, 16, kChordsA, 4, 60, 60, s.h);
  score::melody(s.lead, kLead, sp, 16, kThemeA, 96, s.h);
  // Bars 13-20: theme B with strings.
  crash(s, sp, 48, 110);
  fill(s, sp, 44, 92);
  score::bass(s.bass, kBass, sp, 48, kChordsB, "R5OR5O3R", 38, 96, s.h);
  score::arpeggio(s.arp, kArp, sp, 48, kChordsB, 4, {0, 2, 4, 5, 4, 2, 3, 1}, 57, 68, s.h);
  score::pads(s.strings, kStrings, sp, 48, kChordsB, 4, 66, 70, s.h);
  score::melody(s.lead, kLead, sp, 48, kThemeB, 100, s.h);
  fill(s, sp, 76, 100);
  // Bars 21-28: theme A an octave up with the choir.
  crash(s, sp, 80, 116);
  score::bass(s.bass, kBass, sp, 80, kChordsA, kBassDrive, 38, 98, s.h);
  score::arpeggio(s.arp, kArp, sp, 80, kChordsA, 4, {0, 1, 2, 4, 3, 2, 1, 2}, 57, 70, s.h);
  score::pads(s.choir, kChoir, sp, 80, kChordsA, 4, 64, 72, s.h);
  score::pads(s.strings, kStrings, sp, 80, kChordsA, 4, 69, 70, s.h);
  score::melody(s.lead, kLead, sp, 80, kThemeA, 104, s.h, 12, 0.85);
}

// The climb: up a whole tone, theme B at full strength, then the spin into the centre.
void climb(Song& s, const Span& sp) {
  const int up = 2;
  std::vector<std::string> chords = {"Cmaj7", "D", "Em", "Em/D", "Am7", "Cmaj7", "B7sus4", "B7"};
  crash(s, sp, 0, 124);
  crash(s, sp, 16, 120);
  score::drums(s.drums, sp, 0, 7, kKick, kFourFloor, 106, s.h);
  score::drums(s.drums, sp, 0, 7, kClap, kBackbeat, 94, s.h);
  score::drums(s.drums, sp, 0, 7, kSnare, "....x.......x..o", 80, s.h);
  score::drums(s.drums, sp, 0, 8, kClosedHat, kSixteenthHats, 70, s.h);
  score::drums(s.drums, sp, 0, 7, kOpenHat, kOffbeatOpen, 72, s.h);
  roll(s, sp, 28, 4, 56, 100);
  score::bass(s.bass, kBass, sp, 0, chords, kBassDrive, 40, 100, s.h);
  score::arpeggio(s.arp, kArp, sp, 0, chords, 4, {0, 2, 4, 5, 4, 2, 3, 1}, 59, 72, s.h);
  score::ramp(s.strings, kStrings, sp, kExpression, 0, 28, 90, 127);
  score::pads(s.strings, kStrings, sp, 0, chords, 4, 70, 84, s.h);
  score::pads(s.choir, kChoir, sp, 0, chords, 4, 64, 86, s.h);
  score::pads(s.pad, kPad, sp, 0, chords, 4, 60, 66, s.h);
  s.lead.cc(kLead, sp.at(0), 1, 34);  // vibrato
  // The lead scoops up into the new key.
  score::glide(s.lead, kLead, sp, 0, 0.75, -4096, 0);
  score::melody(s.lead, kLead, sp, 0, kThemeB, 110, s.h, up + 12, 0.85);
  score::ramp(s.texture, kTexture, sp, kExpression, 16, 32, 50, 127);
  score::pads(s.texture, kTexture, sp, 16, {"Am7", "Cmaj7", "B7sus4", "B7"}, 4, 71, 74, s.h);
}

// After the landscape: the chord of E minor dies away and turns back towards F.
void afterglow(Song& s, const Span& sp) {
  s.lead.cc(kLead, sp.at(0), 1, 0);
  crash(s, sp, 0, 96);
  s.bass.note(kBass, sp.at(0), sp.len(3.8), score::pitch("E2"), 84);
  score::pads(s.pad, kPad, sp, 0, {"Em9", "Cmaj7"}, 4, 60, 64, s.h);
  score::ramp(s.pad, kPad, sp, kExpression, 0, 8, 120, 70);
  score::melody(s.keys, kKeys, sp, 4, "E5:1 D5:1 B4:1 G4:1", 54, s.h);
}

// The tree grows: piano arpeggios, the flute and a soft shaker.
void tree(Song& s, const Span& sp) {
  s.lead.program(kLead, sp.at(0), kFlute);
  s.lead.cc(kLead, sp.at(0), 1, 18);
  score::ramp(s.pad, kPad, sp, kExpression, 0, 4, 70, 118);
  score::arpeggio(s.keys, kKeys, sp, 0, repeat(kChordsTree, 2), 4, {0, 2, 4, 2, 1, 3, 5, 3}, 53, 80,
                  s.h, 0.5);
  score::pedal(s.keys, kKeys, sp, 0, 16, 4);
  score::pads(s.pad, kPad, sp, 0, repeat(kChordsTree, 2), 4, 60, 68, s.h);
  score::bass(s.bass, kBass, sp, 0, repeat(kChordsTree, 2), "R---5---", 38, 82, s.h);
  score::drums(s.drums, sp, 16, 12, kShaker, "x.o.x.o.x.o.x.oo", 60, s.h);
  score::drums(s.drums, sp, 32, 8, kRim, "....x.......x...", 62, s.h);
  score::drums(s.drums, sp, 32, 8, kKick, "x.........x.....", 80, s.h);
  score::melody(s.lead, kLead, sp, 16, kThemeTree, 100, s.h, 0, 0.95);
  score::melody(s.lead, kLead, sp, 48, kThemeTree, 106, s.h, 12, 0.95);
  score::pads(s.strings, kStrings, sp, 48, kChordsTree, 4, 67, 72, s.h);
  score::pads(s.choir, kChoir, sp, 48, kChordsTree, 4, 60, 56, s.h);
}

// The relief: three phases that each fade in from black and out again.
void relief_fades(Song& s, const Span& sp, const std::vector<int>& chans) {
  for (int ch : chans) {
    smf::Track* t = ch == kPad       ? &s.pad
                    : ch == kTexture ? &s.texture
                    : ch == kKeys    ? &s.keys
                    : ch == kChoir   ? &s.choir
                    : ch == kBass    ? &s.bass
                                     : &s.strings;
    score::ramp(*t, ch, sp, kExpression, 0, 5, 10, 120);
    score::ramp(*t, ch, sp, kExpression, 19, 24, 120, 10);
  }
}

void relief_dark(Song& s, const Span& sp) {
  s.texture.program(kTexture, sp.at(0), kAtmosphere);
  s.lead.program(kLead, sp.at(0), kSawLead);
  s.lead.cc(kLead, sp.at(0), 1, 0);
  relief_fades(s, sp, {kPad, kTexture, kChoir, kBass});
  const std::vector<std::string> chords = {"Dm", "Eb/D", "Dm", "Eb/D", "Dm", "Dm"};
  score::pads(s.pad, kPad, sp, 0, chords, 4, 57, 70, s.h);
  score::pads(s.texture, kTexture, sp, 0, {"D5"}, 24, 57, 74, s.h);
  score::pads(s.choir, kChoir, sp, 8, {"Dm", "Eb", "Dm", "Dm"}, 4, 57, 60, s.h);
  score::bass(s.bass, kBass, sp, 0, chords, "R-------", 26, 90, s.h);
  score::drums(s.drums, sp, 4, 4, kLowTom, "x.....x.x.......", 70, s.h);
}

void relief_upright(Song& s, const Span& sp) {
  relief_fades(s, sp, {kPad, kKeys, kBass, kStrings});
  const std::vector<std::string> chords = {"Bbmaj7", "C", "Dm", "Bbmaj7", "C", "A7sus4"};
  score::pads(s.pad, kPad, sp, 0, chords, 4, 62, 64, s.h);
  score::pedal(s.keys, kKeys, sp, 0, 6, 4);
  score::arpeggio(s.keys, kKeys, sp, 0, chords, 4, {0, 1, 2, 3, 4, 3, 2, 1}, 58, 66, s.h, 0.5);
  score::bass(s.bass, kBass, sp, 0, chords, kBassWalk, 38, 80, s.h);
  score::pads(s.strings, kStrings, sp, 8, {"Dm", "Bbmaj7", "C", "A7sus4"}, 4, 69, 62, s.h);
  score::drums(s.drums, sp, 4, 4, kKick, kHalfKick, 76, s.h);
  score::drums(s.drums, sp, 4, 4, kRim, kBackbeat, 62, s.h);
  score::drums(s.drums, sp, 4, 4, kShaker, kEighthHats, 50, s.h);
  score::melody(s.lead, kLead, sp, 4, "D5:1.5 C5:.5 A4 G4 | A4:3 F4 | G4:1.5 A4:.5 C5 E5 | D5:4",
                76, s.h);
}

void relief_mirror(Song& s, const Span& sp) {
  relief_fades(s, sp, {kPad, kKeys, kStrings, kTexture});
  score::pads(s.pad, kPad, sp, 0, kChordsMirror, 4, 62, 62, s.h);
  score::pads(s.texture, kTexture, sp, 0, kChordsMirror, 4, 72, 60, s.h);
  score::arpeggio(s.keys, kKeys, sp, 0, kChordsMirror, 4, {4, 3, 2, 1, 0, 1, 2, 3}, 60, 60, s.h,
                  0.5);
  score::bass(s.bass, kBass, sp, 0, kChordsMirror, "R---R-5-", 38, 74, s.h);
  score::melody(s.strings, kStrings, sp, 0, kThemeMirror, 74, s.h, 12, 0.95);
  score::drums(s.drums, sp, 0, 5, kRide, "x...x.o.x...x.o.", 52, s.h);
}

// The glide: the groove returns, theme A with everything, theme B's cadence.
void surface(Song& s, const Span& sp) {
  s.texture.program(kTexture, sp.at(0), kSweepPad);
  for (auto [t, ch] : {std::pair{&s.pad, kPad},
                       {&s.texture, kTexture},
                       {&s.keys, kKeys},
                       {&s.choir, kChoir},
                       {&s.bass, kBass},
                       {&s.strings, kStrings}})
    t->cc(ch, sp.at(0), kExpression, 120);
  score::ramp(s.arp, kArp, sp, kExpression, 0, 16, 50, 120);
  score::drums(s.drums, sp, 0, 4, kKick, kHalfKick, 90, s.h);
  score::drums(s.drums, sp, 0, 4, kClosedHat, kEighthHats, 60, s.h);
  score::bass(s.bass, kBass, sp, 0, kChordsGroove, kBassPulse, 38, 88, s.h);
  score::arpeggio(s.arp, kArp, sp, 0, kChordsGroove, 4, {0, 1, 2, 4, 3, 2, 1, 2}, 57, 64, s.h);
  score::pads(s.pad, kPad, sp, 0, kChordsGroove, 4, 60, 60, s.h);
  roll(s, sp, 14, 2, 50, 110);
  // Bars 5-12: theme A with the whole band.
  crash(s, sp, 16, 124);
  score::drums(s.drums, sp, 16, 12, kKick, kFourFloor, 104, s.h);
  score::drums(s.drums, sp, 16, 12, kClap, kBackbeat, 92, s.h);
  score::drums(s.drums, sp, 16, 12, kClosedHat, kSixteenthHats, 68, s.h);
  score::drums(s.drums, sp, 16, 12, kOpenHat, kOffbeatOpen, 70, s.h);
  score::bass(s.bass, kBass, sp, 16, kChordsA, kBassDrive, 38, 98, s.h);
  score::arpeggio(s.arp, kArp, sp, 16, kChordsA, 4, {0, 1, 2, 4, 3, 2, 1, 2}, 57, 70, s.h);
  score::pads(s.strings, kStrings, sp, 16, kChordsA, 4, 69, 78, s.h);
  score::pads(s.choir, kChoir, sp, 16, kChordsA, 4, 64, 78, s.h);
  s.lead.cc(kLead, sp.at(16), 1, 30);
  score::melody(s.lead, kLead, sp, 16, kThemeA, 108, s.h, 12, 0.85);
  score::melody(s.keys, kKeys, sp, 16, kThemeA, 70, s.h, 0, 0.85);
  // Bars 13-16: theme B's cadence, broadened, into the last chord.
  crash(s, sp, 48, 124);
  const std::vector<std::string> cadence = {"Gm7", "Bbmaj7", "A7sus4", "A7"};
  score::drums(s.drums, sp, 48, 3, kKick, "x.......x.......", 106, s.h);
  score::drums(s.drums, sp, 48, 3, kSnare, "........x.......", 96, s.h);
  score::drums(s.drums, sp, 48, 3, kRide, "x.x.x.x.x.x.x.x.", 72, s.h);
  fill(s, sp, 60, 110);
  score::bass(s.bass, kBass, sp, 48, cadence, "R---O---", 38, 100, s.h);
  score::pads(s.strings, kStrings, sp, 48, cadence, 4, 69, 90, s.h);
  score::pads(s.choir, kChoir, sp, 48, cadence, 4, 64, 90, s.h);
  score::pads(s.pad, kPad, sp, 48, cadence, 4, 60, 70, s.h);
  score::melody(s.lead, kLead, sp, 48, "Bb4 A4 G4 F4 | D5:2 F5 E5 | D5:2 A4:2 | C#5:3 E5", 112, s.h,
                12, 0.9);
}

// The last chord: D major, held through the last frame and left to ring.
void ending(Song& s, const Span& sp) {
  crash(s, sp, 0, 120);
  s.drums.note(kDrums, sp.at(0), sp.len(1), kKick, 110);
  const score::Chord last = score::chord("Dmaj9");
  for (auto [t, ch, center, vel] : {std::tuple{&s.pad, kPad, 62, 80},
                                    {&s.strings, kStrings, 69, 90},
                                    {&s.choir, kChoir, 64, 86},
                                    {&s.keys, kKeys, 72, 70}}) {
    for (int p : score::voicing(last, center)) t->note(ch, sp.at(0), sp.len(6), p, vel);
    score::ramp(*t, ch, sp, kExpression, 1, 6, 120, 50);
  }
  s.bass.note(kBass, sp.at(0), sp.len(6), score::pitch("D1"), 100);
  s.lead.note(kLead, sp.at(0), sp.len(5), score::pitch("F#5"), 96);
  score::ramp(s.lead, kLead, sp, kExpression, 1, 5, 127, 40);
}

struct Part {
  const char* name;
  int32_t start_units;  // where the scene clock stands when the section begins
  double beats;
  std::function<void(Song&, const Span&)> write;
  uint32_t fixed_tick_us = 0;
};

Files make_song() {
  const uint32_t count_in = tickclock::count_in_ticks();
  const std::vector<Part> parts = {
      // Silence while the speed is measured: the count-in keeps the clock's starting tick
      // length, so that a repeated pass lines up with the first.
      {"Count-in", 0, count_in / double(kDivision), [](Song&, const Span&) {},
       tickclock::kInitialTickUs},
      {"Silence", 0, 4 - count_in / double(kDivision), [](Song&, const Span&) {}},
      {"Dawn", 600, 32, dawn},
      {"Breath", timeline::kMorphEnd, 8, breath},
      {"Eye", timeline::kEyeBegin, 36, eye},
      {"Flame", timeline::kFlameBegin, 32, flame},
      {"Embers", timeline::kFlameEnd, 8, interlude},
      {"Zoom", timeline::kZoomBegin, 96, zoom},
      {"Hover", timeline::kZoomEnd, 8, hover},
      {"Flight", timeline::kFlightBegin, 112, flight},
      {"Climb", 184000, 32, climb},
      {"Afterglow", timeline::kVoxelEnd, 8, afterglow},
      {"Tree", timeline::kIfsBegin, 64, tree},
      {"Relief I", timeline::kIfsEnd, 24, relief_dark},
      {"Relief II", 260300, 24, relief_upright},
      {"Relief III", 275100, 24, relief_mirror},
      {"Surface", timeline::kDuneEnd, 64, surface},
      {"Last chord", 322000, 8, ending},
  };
  constexpr int32_t kEndUnits = timeline::kShowEnd;  // the last frame's hold is over
  // The music is written on the tick grid first; the tempo of each section then follows
  // from where its first tick must be dispatched.
  std::vector<tickclock::Section> sections;
  std::vector<uint32_t> starts;
  uint32_t tick = 0;
  for (const Part& p : parts) {
    sections.push_back(
        {p.start_units, uint32_t(std::lround(p.beats * kDivision)), p.fixed_tick_us});
    starts.push_back(tick);
    tick += sections.back().ticks;
  }
  Song s;
  setup(s);
  for (size_t i = 0; i < parts.size(); ++i) parts[i].write(s, Span{starts[i], int(parts[i].beats)});
  // Every event time, and whether some track has more than one event there; the conductor
  // will hold a tempo event and a marker at each section start.
  std::map<uint32_t, bool> times;
  for (uint32_t t : starts) times[t] = true;
  for (const smf::Track* t :
       {&s.drums, &s.bass, &s.pad, &s.strings, &s.arp, &s.lead, &s.keys, &s.texture, &s.choir}) {
    std::map<uint32_t, int> count;
    for (uint32_t tk : t->ticks()) ++count[tk];
    for (auto [tk, n] : count) times[tk] = times[tk] || n > 1;
  }
  std::vector<tickclock::Stamp> stamps;
  for (auto [tk, twice] : times) stamps.push_back({tk, twice});
  const std::vector<tickclock::Placed> placed =
      tickclock::place(sections, kEndUnits, kDivision, stamps);
  for (size_t i = 0; i < parts.size(); ++i) {
    s.conductor.tempo(placed[i].start_tick, placed[i].tempo_us);
    s.conductor.meta(placed[i].start_tick, 0x06, parts[i].name);
  }
  const std::vector<smf::Track> tracks = {s.conductor, s.drums, s.bass, s.pad,     s.strings,
                                          s.arp,       s.lead,  s.keys, s.texture, s.choir};
  return {{"VELQUARY.200", smf::write(kDivision, tracks)}};
}

}  // namespace

MKDATA_REGISTER("song", make_song);

}  // namespace mkdata
