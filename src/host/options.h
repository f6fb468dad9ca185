// The host's command line: options starting with -- are the host's, the rest are the
// program's switches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/scenes.h"
#include "pc/config.h"

namespace host {

struct Shot {
  double song_seconds;
  std::string path;
  bool indexed = false;  // --picture: colour indices and palette, not as shown
};

// A key pressed at a song time and released `hold` seconds later.
struct KeyPress {
  double song_seconds;
  int scancode;  // an SDL_Scancode value
  double hold;
};

struct Options {
  bool help = false, version = false;
  std::string data_dir;  // empty: the build's data folder, then the current folder
  bool headless = false;
  std::optional<bool> real_clock;  // unset: real with a window, virtual headless
  std::string machine = "vlb";
  std::optional<uint32_t> seed;
  uint32_t memory_kb = 600;
  std::vector<Shot> shots;
  std::vector<KeyPress> keys;
  std::optional<ShowPlace> quit_after, start;  // a scene: where it ends, where it begins
  std::string trace, wav, record, soundfont;
  bool no_midi_driver = false;
  bool stats = false;
  bool fullscreen = false;
  int scale = 0;       // 0: fit the desktop
  int record_fps = 0;  // 0: each picture at its own time
  std::vector<std::string> program_args;
};

// The longest command line taken, in bytes (each argument and a separator after it): a page
// hands its command line over on the machine's stack, where much more would not fit.
constexpr size_t kMaxCommandLineBytes = 65536;
// The error for a command line of `bytes`, or nullopt when it is not too long.
std::optional<std::string> overlong_command_line(size_t bytes);

// Returns an error message (one line) for an unknown or malformed option, or a command line
// longer than kMaxCommandLineBytes.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& out);

std::string usage();

// --help or --version: prints the usage or the version on standard output and returns true.
bool answered_help(const Options& o);

// The data folder: --data, else the build's data folder when there is one, else the current
// folder.
std::string data_folder(const Options& o);

// The machine the options ask for: profile, memory, seed, the MIDI driver. Where its time
// comes from and its data folder are the host's to set.
pc::MachineConfig machine_config(const Options& o);

}  // namespace host
