// The data generator's registry: each generator file registers the files it makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mkdata {

using Bytes = std::vector<uint8_t>;
using Files = std::vector<std::pair<std::string, Bytes>>;

// `make` returns one or more named files; it must give the same bytes on every run.
int add(std::string what, std::function<Files()> make);

struct Generator {
  std::string what;
  std::function<Files()> make;
};
const std::vector<Generator>& generators();

}  // namespace mkdata

#define MKDATA_CAT2(a, b) a##b
#define MKDATA_CAT(a, b) MKDATA_CAT2(a, b)
// At namespace scope in a generator file: MKDATA_REGISTER("eye picture", make_eye);
#define MKDATA_REGISTER(what, fn) \
  static const int MKDATA_CAT(mkdata_registered_, __LINE__) = ::mkdata::add(what, fn)
