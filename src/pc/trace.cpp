#include "pc/trace.h"

namespace pc {

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path) {
  close();
  f_ = std::fopen(path.c_str(), "wb");
  failed_ = false;
  // A line at a time, so that a run that ends abruptly keeps its last events.
  if (f_) std::setvbuf(f_, nullptr, _IOLBF, 4096);
  return f_ != nullptr;
}

bool Trace::close() {
  if (f_ && std::fclose(f_) != 0) failed_ = true;
  f_ = nullptr;
  return !failed_;
}

void Trace::event(uint64_t t_ns, std::optional<int64_t> song, std::string_view ev,
                  std::string_view fields) {
  if (!f_ || failed_) return;
  int n;
  if (song)
    n = std::fprintf(f_, "{\"t\":%llu,\"song\":%lld,\"ev\":\"%.*s\"%.*s}\n",
                     (unsigned long long)t_ns, (long long)*song, int(ev.size()), ev.data(),
                     int(fields.size()), fields.data());
  else
    n = std::fprintf(f_, "{\"t\":%llu,\"song\":null,\"ev\":\"%.*s\"%.*s}\n",
                     (unsigned long long)t_ns, int(ev.size()), ev.data(), int(fields.size()),
                     fields.data());
  if (n < 0 || std::ferror(f_)) failed_ = true;
}

std::string Trace::quote(std::string_view s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          r += b;
        } else {
          r += char(c);
        }
    }
  }
  return r + "\"";
}

std::string Trace::far(uint16_t seg, uint16_t off) {
  char b[16];
  std::snprintf(b, sizeof b, "\"%04X:%04X\"", seg, off);
  return b;
}

}  // namespace pc
