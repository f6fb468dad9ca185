// Reading the trace of a run: one JSON object per line, with the fields tests look at.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace vqtest {

struct Event {
  std::string line, ev;
  uint64_t t = 0;
  bool song = false;  // the song clock has started
  std::string field(const std::string& name) const {
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) return {};
    size_t b = at + key.size(), e = b;
    if (line[b] == '"') {
      e = line.find('"', b + 1) + 1;
    } else {
      while (e < line.size() && line[e] != ',' && line[e] != '}') ++e;
    }
    return line.substr(b, e - b);
  }
  // A numeric field (0 when absent or null).
  int64_t num(const std::string& name) const {
    const std::string v = field(name);
    return v.empty() || v == "null" ? 0 : std::stoll(v);
  }
};

inline std::vector<Event> read_trace(const std::string& path) {
  std::vector<Event> evs;
  std::istringstream in(read_file(path));
  for (std::string l; std::getline(in, l);) {
    Event e;
    e.line = l;
    e.ev = e.field("ev");
    e.t = std::stoull(e.field("t"));
    e.song = e.field("song") != "null";
    evs.push_back(e);
  }
  return evs;
}

// The last "new" address written to vector n.
inline std::string last_vector(const std::vector<Event>& evs, int n) {
  std::string v;
  for (const Event& e : evs)
    if (e.ev == "\"vector\"" && e.field("n") == std::to_string(n)) v = e.field("new");
  return v;
}

}  // namespace vqtest
