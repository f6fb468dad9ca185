/*
 * Turns command-line switches into run choices. usepara rewrites the arguments it is given and
 * sets the loop flag, read_switches works on copies and returns its findings, and in both the
 * speed display overrides the song.
 */
#include <cstring>

#include "main/driver.h"
#include "main/program.h"

namespace vq {

namespace {
enum class Switch { kNone, kSpeed, kLoop, kGus };

// A switch as the program compares it, rewritten in place: '-' first, the rest with lower
// case letters raised.
Switch read_switch(char* a) {
  if (!a || !*a) return Switch::kNone;
  // Whatever the first character is gives way to '-', so /s, -s and xs all match -S.
  a[0] = '-';
  for (char* c = a + 1; *c; ++c)
    if (static_cast<signed char>(*c) > 'Z') *c = char(*c - 32);
  if (!std::strcmp(a, "-FINDSPEED") || !std::strcmp(a, "-SPEED") || !std::strcmp(a, "-S"))
    return Switch::kSpeed;
  if (!std::strcmp(a, "-LOOP") || !std::strcmp(a, "-L")) return Switch::kLoop;
  if (!std::strcmp(a, "-GUS")) return Switch::kGus;
  return Switch::kNone;
}
}  // namespace

int usepara(int argc, char** argv, uint8_t* gus) {
  *gus = 0;
  int testspeed = 0;
  for (int i = 1; i < argc; ++i) {
    const Switch s = read_switch(argv[i]);
    if (s == Switch::kSpeed) testspeed = 1;
    if (s == Switch::kLoop) loop = 1;
    if (s == Switch::kGus) *gus = 1;
  }
  // showspeed ends the run before a note is played, so the song is neither loaded nor checked for.
  if (testspeed) *gus = 0;
  return testspeed;
}

Switches read_switches(const std::vector<std::string>& args) {
  Switches out;
  for (std::string a : args) {
    const Switch s = read_switch(a.data());
    out.speed |= s == Switch::kSpeed;
    out.loop |= s == Switch::kLoop;
    out.song |= s == Switch::kGus;
  }
  if (out.speed) out.song = false;
  return out;
}

}  // namespace vq
