/*
 * Turns machine events into lines of JSON in a file. The public methods format the fields
 * particular to their event and hand them to event(), which puts the time, the song clock and the
 * event name in front and writes the line. It drops the line unless a file is open and no write
 * has failed, so callers need not check enabled(). The first error stays in failed_ and error_,
 * even past close(), until the next open().
 */
#include "pc/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  failed_ = false;
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool Trace::close() {
  // A failing close counts as a failed write but does not replace an earlier error. With no file
  // open, the last result is returned again.
  if (fd_ >= 0 && ::close(fd_) != 0 && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  fd_ = -1;
  return !failed_;
}

// A line at a time, so that a run that ends abruptly keeps its last events; a line that does
// not reach the file whole is taken off again.
void Trace::event(Stamp s, const char* ev, std::string_view fields) {
  if (fd_ < 0 || failed_) return;
  char head[96];
  if (s.song)
    std::snprintf(head, sizeof head, "{\"t\":%llu,\"song\":%lld,\"ev\":\"%s\"",
                  (unsigned long long)s.t_ns, (long long)*s.song, ev);
  else
    std::snprintf(head, sizeof head, "{\"t\":%llu,\"song\":null,\"ev\":\"%s\"",
                  (unsigned long long)s.t_ns, ev);
  line_.assign(head);
  line_.append(fields);
  line_.append("}\n");
  size_t done = 0;
  while (done < line_.size()) {
    const ssize_t n = ::write(fd_, line_.data() + done, line_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      error_ = n < 0 ? errno : ENOSPC;
      const off_t end = lseek(fd_, 0, SEEK_CUR);
      // Cuts off the part that went out: with 30 bytes of the line written and the position at
      // 1030, the file goes back to 1000. Where lseek fails, as on a pipe, end is -1 and nothing
      // is cut.
      if (done && end >= off_t(done)) {
        [[maybe_unused]] const int r = ftruncate(fd_, end - off_t(done));
      }
      return;
    }
    done += size_t(n);
  }
}

void Trace::mode_bios(Stamp s, uint8_t mode) {
  if (fd_ >= 0) event(s, "mode", ",\"kind\":\"bios\",\"mode\":" + std::to_string(mode));
}

void Trace::mode_unchained(Stamp s) {
  event(s, "mode", ",\"kind\":\"unchained\"");
}

void Trace::frame(Stamp s, uint16_t start, int rows, int lines, uint64_t hash) {
  if (fd_ < 0) return;
  char b[96];
  // The hash is a string of 16 hex digits, since many JSON readers hold numbers as doubles, exact
  // only up to 2^53.
  std::snprintf(b, sizeof b, ",\"start\":%u,\"rows\":%d,\"lines\":%d,\"hash\":\"%016llx\"", start,
                rows, lines, (unsigned long long)hash);
  event(s, "frame", b);
}

void Trace::vector(Stamp s, uint8_t n, FarAddr old_addr, FarAddr new_addr) {
  if (fd_ < 0) return;
  event(s, "vector",
        ",\"n\":" + std::to_string(n) + ",\"old\":" + far(old_addr) + ",\"new\":" + far(new_addr));
}

void Trace::midi(Stamp s, uint16_t fn, uint16_t bx, uint16_t cx, uint16_t dx) {
  if (fd_ < 0) return;
  char b[80];
  std::snprintf(b, sizeof b, ",\"fn\":%u,\"bx\":%u,\"cx\":%u,\"dx\":%u", fn, bx, cx, dx);
  event(s, "midi", b);
}

void Trace::text(Stamp s, std::string_view text) {
  if (fd_ >= 0) event(s, "text", ",\"text\":" + quote(text));
}

void Trace::scene(Stamp s, std::string_view name, bool begin) {
  if (fd_ < 0) return;
  event(s, "scene", ",\"name\":" + quote(name) + ",\"edge\":\"" + (begin ? "begin" : "end") + "\"");
}

void Trace::exit(Stamp s, int status) {
  if (fd_ >= 0) event(s, "exit", ",\"status\":" + std::to_string(status));
}

}  // namespace pc
