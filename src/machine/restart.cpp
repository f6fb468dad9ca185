/*
 * Keeps a linked list of variable groups, each with a snapshot of its variables' start-up bytes,
 * and copies those bytes back on request. Groups link themselves in as they are constructed. A
 * reset overwrites the variables in place and runs none of their constructors or destructors.
 */
#include "machine/restart.h"

#include <algorithm>
#include <cstring>

namespace vq::restart {

namespace {
// Set before any constructor runs, so a group may register from any file's start-up.
constinit Group* head = nullptr;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

Group::Group(const char* names, const char* file, const Place* p, std::size_t n)
    : file_(file), next_(head) {
  std::string_view rest = names;
  for (std::size_t i = 0; i < n; ++i) {
    // The names are the macro's argument text, so cutting at commas keeps them in step with p:
    // "voxpos, voypos" yields two trimmed names for two places.
    const std::size_t comma = rest.find(',');
    Item item{p[i], trimmed(rest.substr(0, comma)), nullptr};
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const auto* bytes = static_cast<const unsigned char*>(p[i].at);
    // A variable that starts as all zeros gets no copy, and the null pointer sends reset_all to
    // memset.
    if (std::any_of(bytes, bytes + p[i].size, [](unsigned char b) { return b != 0; })) {
      item.initial = std::make_unique<unsigned char[]>(p[i].size);
      std::memcpy(item.initial.get(), bytes, p[i].size);
    }
    items_.push_back(std::move(item));
  }
  head = this;
}

std::vector<Group::Variable> Group::all() {
  std::vector<Variable> v;
  for (const Group* g = head; g; g = g->next_)
    for (const Item& i : g->items_) v.push_back({g->file_, i.name, i.place});
  return v;
}

void reset_all() {
  for (Group* g = head; g; g = g->next_)
    for (const Group::Item& i : g->items_) {
      if (i.initial)
        std::memcpy(i.place.at, i.initial.get(), i.place.size);
      else
        std::memset(i.place.at, 0, i.place.size);
    }
}

}  // namespace vq::restart
