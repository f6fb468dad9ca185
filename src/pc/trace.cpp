#include "pc/trace.h"

#include "pc/pc.h"

namespace pc {

namespace {

std::string quote(std::string_view s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        r += "\\\"";
        break;
      case '\\':
        r += "\\\\";
        break;
      case '\n':
        r += "\\n";
        break;
      case '\r':
        r += "\\r";
        break;
      case '\t':
        r += "\\t";
        break;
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

std::string far(FarAddr a) {
  char b[16];
  std::snprintf(b, sizeof b, "\"%04X:%04X\"", a.seg, a.off);
  return b;
}

}  // namespace

Trace::~Trace() {
  close();
}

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

void Trace::event(Stamp s, const char* ev, std::string_view fields) {
  if (!f_ || failed_) return;
  int n;
  if (s.song)
    n = std::fprintf(f_, "{\"t\":%llu,\"song\":%lld,\"ev\":\"%s\"%.*s}\n",
                     (unsigned long long)s.t_ns, (long long)*s.song, ev, int(fields.size()),
                     fields.data());
  else
    n = std::fprintf(f_, "{\"t\":%llu,\"song\":null,\"ev\":\"%s\"%.*s}\n",
                     (unsigned long long)s.t_ns, ev, int(fields.size()), fields.data());
  if (n < 0 || std::ferror(f_)) failed_ = true;
}

void Trace::mode_bios(Stamp s, uint8_t mode) {
  if (f_) event(s, "mode", ",\"kind\":\"bios\",\"mode\":" + std::to_string(mode));
}

void Trace::mode_unchained(Stamp s) {
  event(s, "mode", ",\"kind\":\"unchained\"");
}

void Trace::frame(Stamp s, uint16_t start, int rows, int lines, uint64_t hash) {
  if (!f_) return;
  char b[96];
  std::snprintf(b, sizeof b, ",\"start\":%u,\"rows\":%d,\"lines\":%d,\"hash\":\"%016llx\"", start,
                rows, lines, (unsigned long long)hash);
  event(s, "frame", b);
}

void Trace::vector(Stamp s, uint8_t n, FarAddr old_addr, FarAddr new_addr) {
  if (!f_) return;
  event(s, "vector",
        ",\"n\":" + std::to_string(n) + ",\"old\":" + far(old_addr) + ",\"new\":" + far(new_addr));
}

void Trace::midi(Stamp s, uint16_t fn, uint16_t bx, uint16_t cx, uint16_t dx) {
  if (!f_) return;
  char b[80];
  std::snprintf(b, sizeof b, ",\"fn\":%u,\"bx\":%u,\"cx\":%u,\"dx\":%u", fn, bx, cx, dx);
  event(s, "midi", b);
}

void Trace::text(Stamp s, std::string_view text) {
  if (f_) event(s, "text", ",\"text\":" + quote(text));
}

void Trace::scene(Stamp s, std::string_view name, bool begin) {
  if (!f_) return;
  event(s, "scene", ",\"name\":" + quote(name) + ",\"edge\":\"" + (begin ? "begin" : "end") + "\"");
}

void Trace::exit(Stamp s, int status) {
  if (f_) event(s, "exit", ",\"status\":" + std::to_string(status));
}

}  // namespace pc
