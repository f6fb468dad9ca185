// The page around the machine: the canvas, the keyboard, the pause and the sound, each a call
// into the page's script (page.js). The script never calls into the machine: while the
// machine sleeps its stack is unwound, so the page only queues what happens and the machine
// asks for it at each retrace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/songpresets.h"
#include "pc/picture.h"

namespace web::page {

// The newest picture, drawn at the page's next animation frame.
void show(const pc::Picture& p);
// Key events since the last call, as (SDL scancode, pressed) pairs.
struct Key {
  int scancode;
  bool pressed;
};
std::vector<Key> take_keys();
// Whether the page wants the machine held (hidden tab, the Pause key).
bool paused();
// Sound: the synthesizer starts loading `soundfont` (a file beside the page); until
// unmute(), notes are dropped and everything else sets up the channels.
void open_audio(const std::string& soundfont, bool muted);
// One call of the resident MIDI driver at machine time `t_ns`.
void midi(uint64_t t_ns, uint16_t function, uint16_t cx);
void unmute(uint64_t t_ns);
// What the song will select (nullptr: it did not say, so every preset), for the synthesizer
// to load before the song's first note; after this, it loads nothing while it plays.
void song_presets(const host::SongPresets* song);
// A seek or a start has arrived at machine time `t_ns`, with the screen of hash `screen`.
void arrived(uint64_t t_ns, uint64_t screen);
// At each retrace: what was queued goes to the synthesizer, with machine time now.
void retrace(uint64_t now_ns);
// The run is over with `status`; the sound rings out (`natural`) or fades.
void exited(int status, bool natural);

// The page as a player. The script queues what the viewer asks for; the machine polls it.
//
// Module.vqPage.takeRequest() -> null or a string, polled at each retrace (and while the
//   run waits after its end): a scene's name (morph, eye, flamscrl, zoom, voxel, ifs, dune,
//   surface), song seconds as text ("95.5"), "+1" or "-1" (the next or the previous scene),
//   or "replay" (the program again from its start). Anything else is ignored.
// Module.vqPage.songTime(seconds) at each retrace: the song clock, -1 before it starts.
// Module.vqPage.scene(name, begin) where each scene begins (true) and ends (false), on the
//   machine that runs, also during a seek.
// Module.vqPage.seeking(label) when a seek begins (label: "zoom", "95.5", "replay"), and
//   seeking(null) once it has arrived and the real clock goes on. In between no picture is
//   shown (the page holds or dims the last one) and no note sounds: the sound stops at once
//   at seeking(label). The program starts again on a new machine, whose times begin at 0:
//   midi() calls go on (they set up the channels, notes dropped) and unmute(t) follows the
//   arrival at the new machine's time t, as after a fast start (--start).
// After the program's end on the real clock the run reports exited(status, natural) and
//   then waits, yielding to the browser, for a request: a seek or "replay" starts the
//   program again there (seeking(label) ... seeking(null) as above). A headless run ends.
//
// Where the scenes begin on the default machine (vlb), for marks set up ahead, in song
// seconds: morph 0, eye 21.026, flamscrl 47.769, zoom 63.405, voxel 120.977, ifs 201.104,
// dune 245.506, surface 290.015; the show ends at 326.227. Other machines differ a little;
// scene() says where they are.
//
// Module.vqPage.ahead: true when the page runs the show unseen before the click, from
//   power-on toward its end, in slices between which the browser goes on, so that the runs
//   kept on its way are there for the start and any later seek. Its first request, the
//   start (a place, or "replay" for the show from its beginning), ends that; aheadDone()
//   when it has come as far as it goes (near the end, or the kept runs full).
bool ahead();
void ahead_done();
// Whether the page is out of sight (a tab in the background).
bool hidden();

// A request, or nothing (polled at each retrace).
std::optional<std::string> take_request();
void song_time(double seconds);
void scene(const std::string& name, bool begin);
// A seek to `label` begins, or (nullopt) has arrived.
void seeking(const std::optional<std::string>& label);

}  // namespace web::page
