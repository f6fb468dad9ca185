// DOS: int 21h (get and set vector, exit), the program's files in the data folder, text on
// standard output, and the time of day.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "pc/pc.h"

namespace pc {

class Board;

constexpr FarAddr kDosInt21{0x0118, 0x1460};

class Dos {
 public:
  Dos(Board& m, std::string data_dir) : m_(m), data_dir_(std::move(data_dir)) {}
  void install();

  // A data file by its DOS name, as given or in capitals; nullptr when there is none, the
  // name is not a plain file name, or it is not a regular file.
  std::FILE* open_data(const char* name);
  // What the start-up check needs to know of a data file, without reading it whole or
  // waiting on it.
  DataFileInfo query_data(const char* name, size_t head_bytes);
  // Program text: traced, on the screen, and to the machine's `on_text` or standard output.
  void print(std::string_view s);
  // Handle 2: on the screen, and to the machine's `on_error_text`, or standard error.
  void print_error(std::string_view s);
  const std::string& data_dir() const { return data_dir_; }
  // What stands at the data folder's name (Kind::folder when it can be used).
  DataFileInfo::Kind data_dir_kind() const;

 private:
  void int21(Regs& r);
  void to_screen(std::string_view s);
  int open_data_fd(const char* name);

  Board& m_;
  std::string data_dir_;
};

}  // namespace pc
