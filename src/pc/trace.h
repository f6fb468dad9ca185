// JSON lines of machine events.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

class Trace {
 public:
  ~Trace();
  bool open(const std::string& path);  // false when the file cannot be written
  bool enabled() const { return f_ != nullptr; }
  // `fields` is the rest of the object, without braces, starting with a comma or empty.
  void event(uint64_t t_ns, std::optional<int64_t> song, std::string_view ev,
             std::string_view fields);
  // False when a line could not be written (a full disk).
  bool close();
  static std::string quote(std::string_view s);
  static std::string far(uint16_t seg, uint16_t off);

 private:
  std::FILE* f_ = nullptr;
  bool failed_ = false;
};

}  // namespace pc
