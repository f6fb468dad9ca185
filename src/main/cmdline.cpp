/*
 * Parses the switches in place, rewriting the caller's argument strings, and returns whether a
 * speed test was asked for.
 */
#include <cstring>

#include "main/driver.h"

namespace vq {

int usepara(int argc, char** argv, uint8_t* gus) {
  *gus = 0;
  int testspeed = 0;
  for (int i = 1; i < argc; ++i) {
    char* a = argv[i];
    if (!a || !*a) continue;
    // Any first character serves as the switch sign: /s becomes -S.
    a[0] = '-';
    for (char* c = a + 1; *c; ++c)
      if (static_cast<signed char>(*c) > 'Z') *c = char(*c - 32);
    if (!std::strcmp(a, "-FINDSPEED") || !std::strcmp(a, "-SPEED") || !std::strcmp(a, "-S"))
      testspeed = 1;
    else if (!std::strcmp(a, "-LOOP") || !std::strcmp(a, "-L"))
      loop = 1;
    else if (!std::strcmp(a, "-GUS"))
      *gus = 1;
  }
  // A speed test overrides -GUS, whatever their order.
  if (testspeed) *gus = 0;
  return testspeed;
}

}  // namespace vq
