// The page around the machine: the canvas, the keyboard, the pause and the sound, each a call
// into the page's script (page.js). The script never calls into the machine: while the
// machine sleeps its stack is unwound, so the page only queues what happens and the machine
// asks for it at each retrace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// At each retrace: what was queued goes to the synthesizer, with machine time now.
void retrace(uint64_t now_ns);
// The run is over with `status`; the sound rings out (`natural`) or fades.
void exited(int status, bool natural);

}  // namespace web::page
