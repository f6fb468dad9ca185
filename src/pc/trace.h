// The trace: JSON lines of machine events, one function per event kind. These functions own
// the event and field names; nothing else writes to the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

struct FarAddr;

class Trace {
 public:
  // When the event happened: machine nanoseconds, and the song clock (null before it starts).
  struct Stamp {
    uint64_t t_ns;
    std::optional<int64_t> song;
  };

  ~Trace();
  bool open(const std::string& path);  // false when the file cannot be written
  bool enabled() const { return fd_ >= 0; }
  // A line could not be written whole (a full disk): the file ends with the line before it,
  // and nothing more is written.
  bool failed() const { return failed_; }
  // The errno of the write that failed (0: none).
  int error() const { return error_; }
  // False when a line could not be written.
  bool close();

  void mode_bios(Stamp s, uint8_t mode);
  void mode_unchained(Stamp s);
  void frame(Stamp s, uint16_t start, int rows, int lines, uint64_t hash);
  void vector(Stamp s, uint8_t n, FarAddr old_addr, FarAddr new_addr);
  void midi(Stamp s, uint16_t fn, uint16_t bx, uint16_t cx, uint16_t dx);
  void text(Stamp s, std::string_view text);
  void scene(Stamp s, std::string_view name, bool begin);
  void exit(Stamp s, int status);

 private:
  // `fields` is the rest of the object, without braces, starting with a comma or empty.
  void event(Stamp s, const char* ev, std::string_view fields);

  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  std::string line_;
};

}  // namespace pc
