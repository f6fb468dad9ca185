/*
 * Keeps the generators in the order their static initialisers add them.
 */
#include "mkdata/registry.h"

namespace mkdata {

namespace {
std::vector<Generator>& list() {
  // Built on first call, so any file may register first.
  static std::vector<Generator> g;
  return g;
}
}  // namespace

int add(std::string what, std::function<Files()> make) {
  list().push_back(Generator{std::move(what), std::move(make)});
  return 0;
}

const std::vector<Generator>& generators() {
  return list();
}

}  // namespace mkdata
