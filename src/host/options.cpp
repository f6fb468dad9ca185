/*
 * Turns the argument list into an Options record and answers the questions that depend on that
 * record alone: the help text, the data folder and the emulated machine's configuration.
 * parse_options walks the arguments once, keeps those without a leading double dash for the
 * program, checks each host option as it meets it, then tests combinations once everything is
 * known. Failures come back as text for the caller to print, and nullopt means success. The other
 * functions expect a record that has already passed through it.
 */
#include "host/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/keymap.h"
#include "pc/computer.h"

#ifndef VQ_DEFAULT_DATA_DIR
// A relative path, so it is looked up from the folder the process was started in; a build can
// define its own.
#define VQ_DEFAULT_DATA_DIR "data"
#endif
#ifndef VQ_VERSION
#define VQ_VERSION "0.1.0"
#endif

namespace host {

namespace {

// A scene's name, or seconds.
std::string place_text(const ShowPlace& p) {
  return p.scene >= 0 ? p.label() : p.label() + " s";
}

// Digits only, which shuts out the signs and leading blanks strtoull would accept. Twelve
// characters at most keep the value below 10^12, so the conversion cannot overflow. `out` is
// written even when the range test fails, so callers use it only after true.
bool parse_uint(const std::string& s, uint64_t lo, uint64_t hi, uint64_t& out) {
  if (s.empty() || s.size() > 12) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::strtoull(s.c_str(), nullptr, 10);
  return out >= lo && out <= hi;
}

}  // namespace

// The scene names, key names and ranges are written out again in the error texts of parse_options,
// so a change to one has to be made in both.
std::string usage() {
  return "usage: velvetquarry [HOST OPTIONS] [PROGRAM SWITCHES]\n"
         "\n"
         "Program switches: -S, -SPEED, -FINDSPEED (show the speed figure), -L, -LOOP (repeat\n"
         "forever), -GUS (play the song).\n"
         "\n"
         "Host options:\n"
         "  --help, --version       this text, or the version\n"
         "  --data DIR              folder with the data files\n"
         "  --headless              no window, no audio device (implies --clock virtual)\n"
         "  --clock real|virtual    clock policy\n"
         "  --machine NAME          isa8, isa16, vlb (default) or pci\n"
         "  --seed N                time of day seen by the program on the virtual clock\n"
         "  --memory KB             far heap budget (default 600)\n"
         "  --shot T:FILE.png       save the displayed picture at song time T (repeatable)\n"
         "  --picture T:FILE.png    the same as colour indices and palette, one pixel per\n"
         "                          emulated pixel (repeatable)\n"
         "  --quit-after T|NAME     end the run at song time T, or where scene NAME ends\n"
         "  --start T|NAME          run as fast as possible up to song time T, or to where\n"
         "                          scene NAME begins\n"
         "  --trace FILE            JSON lines of machine events\n"
         "  --wav FILE              write the audio\n"
         "  --record FILE           write a video with sound, each picture at its own time\n"
         "  --record-fps N          the video at a constant N frames a second instead\n"
         "  --no-midi-driver        power on without the resident MIDI driver\n"
         "  --soundfont FILE        SoundFont for the synthesizer\n"
         "  --key T:NAME[:HOLD]     press a key at song time T, release it HOLD seconds later\n"
         "                          (default 0.1; repeatable); NAME is F1-F10, Left, Right, Up,\n"
         "                          Down, Esc, Space, Enter, a letter or a digit\n"
         "  --fullscreen, --scale N window options; --scale also sizes a recording\n"
         "                          (320 x 240 times N, default 2)\n"
         "  --stats                 at the end, the machine thread's CPU and how late\n"
         "                          pictures were composed on the real clock\n"
         "\n"
         "Times T and HOLD are seconds of song time (decimals allowed); song time 0 is the start\n"
         "of the first scene. Scene names: morph, eye, flamscrl, zoom, voxel, ifs, dune,\n"
         "surface.\n"
         "\n"
         "Keys: Alt+Enter full screen, Ctrl+F5 screenshot (capture/imageNNNN.png), Pause pause,\n"
         "Ctrl+PgDn and Ctrl+PgUp the next and the previous scene, Ctrl+Q end; arrows and F1-F10\n"
         "steer some scenes.\n";
}

// The limit itself is still accepted; only a longer line gives an error text.
std::optional<std::string> overlong_command_line(size_t bytes) {
  if (bytes <= kMaxCommandLineBytes) return std::nullopt;
  return "the command line is " + std::to_string(bytes) + " bytes long, more than the " +
         std::to_string(kMaxCommandLineBytes) + " taken";
}

// Stops at the first error, leaving `o` partly filled. A repeated single-valued option overwrites
// the earlier one, while shots and key presses add up.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& o) {
  size_t bytes = 0;
  // One byte more per argument stands for its terminator: "--seed" and "5" count as 7 + 2 = 9.
  for (const std::string& a : args) bytes += a.size() + 1;
  if (auto err = overlong_command_line(bytes)) return err;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // Program switches have a single dash and pass through unchecked, in their order.
    if (a.rfind("--", 0) != 0) {
      o.program_args.push_back(a);
      continue;
    }
    std::optional<std::string> inline_value;
    // Split at the first equals sign only, so "--wav=a=b.wav" names the file "a=b.wav". "--wav="
    // yields a value that is present but empty, which is not the same as none.
    if (const size_t eq = a.find('='); eq != std::string::npos) {
      inline_value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    // An inline value is refused even when empty, so "--stats=" is an error.
    auto flag = [&](bool& b) -> std::optional<std::string> {
      if (inline_value) return a + " takes no value";
      b = true;
      return std::nullopt;
    };
    std::string v;
    // Takes the inline value, else the next argument, and moves `i` past it so that the loop does
    // not read it as an option. The next argument is taken whatever it looks like: "--wav --stats"
    // names a file "--stats". Call it once per option, since a second call could swallow another
    // argument.
    auto value = [&]() -> bool {
      if (inline_value) {
        v = *inline_value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::optional<std::string> err;
    if (a == "--help") {
      err = flag(o.help);
    } else if (a == "--version") {
      err = flag(o.version);
    } else if (a == "--headless") {
      err = flag(o.headless);
    } else if (a == "--no-midi-driver") {
      err = flag(o.no_midi_driver);
    } else if (a == "--stats") {
      err = flag(o.stats);
    } else if (a == "--fullscreen") {
      err = flag(o.fullscreen);
    } else if (a == "--data" || a == "--trace" || a == "--wav" || a == "--record" ||
               a == "--soundfont") {
      if (!value() || v.empty()) return a + " needs a file or folder name";
      (a == "--data"     ? o.data_dir
       : a == "--trace"  ? o.trace
       : a == "--wav"    ? o.wav
       : a == "--record" ? o.record
                         : o.soundfont) = v;
    } else if (a == "--clock") {
      if (!value() || (v != "real" && v != "virtual")) return "--clock takes real or virtual";
      o.real_clock = v == "real";
    } else if (a == "--machine") {
      if (!value() || !pc::find_profile(v)) return "--machine takes isa8, isa16, vlb or pci";
      o.machine = v;
    } else if (a == "--seed") {
      uint64_t n;
      // The upper bound is the largest 32-bit value, so the cast below loses nothing.
      if (!value() || !parse_uint(v, 0, 0xFFFFFFFFull, n))
        return "--seed takes a whole number from 0 to 4294967295";
      o.seed = uint32_t(n);
    } else if (a == "--memory") {
      uint64_t n;
      if (!value() || !parse_uint(v, 1, pc::kMostMemoryKb, n))
        return "--memory takes kilobytes from 1 to " + std::to_string(pc::kMostMemoryKb);
      o.memory_kb = uint32_t(n);
    } else if (a == "--scale") {
      uint64_t n;
      if (!value() || !parse_uint(v, 1, 16, n)) return "--scale takes a whole number from 1 to 16";
      o.scale = int(n);
    } else if (a == "--record-fps") {
      uint64_t n;
      if (!value() || !parse_uint(v, 1, 240, n))
        return "--record-fps takes a whole number of frames a second from 1 to 240";
      o.record_fps = int(n);
    } else if (a == "--quit-after" || a == "--start") {
      // A missing value and an unreadable one both end as nullopt and share one message.
      const std::optional<ShowPlace> p = value() ? parse_place(v) : std::nullopt;
      if (!p)
        return a + " takes a time in seconds or a scene's name (morph, eye, flamscrl, zoom, " +
               "voxel, ifs, dune, surface)";
      (a == "--start" ? o.start : o.quit_after) = p;
    } else if (a == "--shot" || a == "--picture") {
      // The first colon ends the time, so the file name may hold more of them: "12:a:b.png" saves
      // "a:b.png". "12:" is refused, as colon + 1 = 3 reaches the size of 3.
      const size_t colon = value() ? v.find(':') : std::string::npos;
      double s;
      if (colon == std::string::npos || !parse_seconds(v.substr(0, colon), s) ||
          colon + 1 >= v.size())
        return a + " takes T:FILE.png (song time in seconds, then a file name)";
      o.shots.push_back(Shot{s, v.substr(colon + 1), a == "--picture"});
    } else if (a == "--key") {
      const char* form =
          "--key takes T:NAME[:HOLD] (song time in seconds, a key name, a hold in seconds)";
      if (!value()) return form;
      const size_t c1 = v.find(':');
      // Without a first colon there is no search for a second; without a second, the hold stays at
      // 0.1.
      const size_t c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
      KeyPress k{0, 0, 0.1};
      if (c1 == std::string::npos || !parse_seconds(v.substr(0, c1), k.song_seconds) ||
          (c2 != std::string::npos && !parse_seconds(v.substr(c2 + 1), k.hold)))
        return form;
      // For "3:Left:0.5" the colons are at 1 and 6, so 6 - 1 - 1 = 4 characters give "Left".
      // Without a hold the count is npos, which takes the rest.
      const std::string name = v.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1);
      const std::optional<int> code = scancode_named(name);
      if (!code)
        return "--key: no key named \"" + name +
               "\" (F1-F10, Left, Right, Up, Down, Esc, Space, Enter, letters, digits)";
      k.scancode = *code;
      o.keys.push_back(k);
    } else {
      return "unknown option " + a + " (try --help)";
    }
    if (err) return err;
  }
  // Checked after the loop, so the order in which the options were given does not matter.
  if (o.record_fps && o.record.empty()) return "--record-fps goes with --record FILE";
  // Equal times are refused too, as the recording would have no length.
  if (!o.record.empty() && o.start && o.quit_after &&
      o.quit_after->default_seconds(true) <= o.start->default_seconds())
    return "--record: nothing to record, --quit-after (" + place_text(*o.quit_after) +
           ") is not after --start (" + place_text(*o.start) + ")";
  // The last scene's end, scaled from thousandths to seconds, counts as the end of the show.
  if (const double end = kScenes[kSceneCount - 1].end / 1000.0;
      !o.record.empty() && o.start && o.start->default_seconds() >= end) {
    char at[32];
    std::snprintf(at, sizeof at, "%.1f", end);
    return "--record: nothing to record, --start (" + place_text(*o.start) +
           ") is not before the show's end (" + at + " s)";
  }
  return std::nullopt;
}

// Help wins when both are asked for. Parsing comes first, so a bad option beside --help is
// reported instead.
bool answered_help(const Options& o) {
  if (o.help) std::fputs(usage().c_str(), stdout);
  if (o.version && !o.help) std::printf("velvetquarry %s\n", VQ_VERSION);
  return o.help || o.version;
}

// A folder given by name is returned without a look at the disk; the default counts only if it is
// a directory, and otherwise the current folder serves.
std::string data_folder(const Options& o) {
  if (!o.data_dir.empty()) return o.data_dir;
  struct stat st {};
  if (stat(VQ_DEFAULT_DATA_DIR, &st) == 0 && S_ISDIR(st.st_mode)) return VQ_DEFAULT_DATA_DIR;
  return ".";
}

pc::MachineConfig machine_config(const Options& o) {
  constexpr uint32_t kDefaultEpoch = 788918400;  // 1995-01-01
  pc::MachineConfig cfg;
  cfg.profile = pc::profile_by_name(o.machine);
  cfg.memory_kb = o.memory_kb;
  // A seed of 0 counts as given; only an absent one falls back to the fixed date, which keeps
  // unseeded runs alike.
  cfg.seed = o.seed.value_or(kDefaultEpoch);
  cfg.midi_driver = !o.no_midi_driver;
  return cfg;
}

}  // namespace host
