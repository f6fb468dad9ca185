/*
 * Wraps a C file handle so that callers need no error handling: a file that did not open reads
 * like an empty one.
 */
#include "machine/datafile.h"

#include <cstring>

#include "pc/pc.h"

namespace vq {

datafile_C::datafile_C(const char* name) : f_(pc::fopen_data(name)) {}

datafile_C::~datafile_C() {
  if (f_) std::fclose(f_);
}

uint8_t datafile_C::byte() noexcept {
  const int c = f_ ? std::fgetc(f_) : EOF;
  return c == EOF ? 0 : uint8_t(c);
}

size_t datafile_C::read(uint8_t* to, size_t n) noexcept {
  const size_t got = f_ ? std::fread(to, 1, n, f_) : 0;
  // Asking for 768 bytes of a 700-byte file clears the last 68.
  std::memset(to + got, 0, n - got);
  return got;
}

void readdata(const datafile_S& file, uint8_t* to) {
  datafile_C(file).read(to, file.size);
}

}  // namespace vq
