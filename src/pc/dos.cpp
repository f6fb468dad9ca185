/*
 * Provides the DOS side of the machine: interrupt 21h for vectors and program exit, text output,
 * and read access to data files in one host folder. Text goes to the emulated screen and to the
 * host, through a hook if one is set, else through the standard streams. Querying and opening a
 * data file share one name lookup, so both resolve a name by the same rules.
 */
#include "pc/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "pc/bios.h"
#include "pc/board.h"

namespace pc {

void Dos::install() {
  // The routine captures this object, so it must stay alive as long as the machine can raise the
  // interrupt.
  m_.register_at(kDosInt21, [this](Regs& r) { int21(r); });
  m_.set_vector(0x21, kDosInt21);
}

// AH selects the function. One not listed here returns with the registers as they came.
void Dos::int21(Regs& r) {
  switch (r.ah()) {
    case 0x25: {
      const uint8_t n = r.al();
      // Read before the vector is replaced, since the trace records both the old and the new
      // address.
      const FarAddr old = m_.vector(n);
      const FarAddr now{r.ds, r.dx};
      m_.set_vector(n, now);
      m_.trace().vector(m_.stamp(), n, old, now);
      break;
    }
    case 0x35: {
      const FarAddr a = m_.vector(r.al());
      r.es = a.seg;
      r.bx = a.off;
      break;
    }
    case 0x4C:
      // Exit is a throw, so the interrupt never returns to the program's code; AL travels as the
      // exit status.
      throw ProgramExit{r.al()};
    default:
      break;
  }
}

// On the screen as the console puts it there, each line's end as the C library's text mode
// writes it (a carriage return before the line feed).
void Dos::to_screen(std::string_view s) {
  for (const char c : s) {
    // "Hi\n" reaches the screen as H, i, carriage return, line feed. Only the screen gets the
    // extra byte; the trace and the host receive the text unchanged.
    if (c == '\n') bios_teletype(m_, '\r');
    bios_teletype(m_, uint8_t(c));
  }
}

void Dos::print(std::string_view s) {
  // Stamped ahead of the screen output, so the trace holds the moment at which the text began.
  m_.trace().text(m_.stamp(), s);
  to_screen(s);
  if (m_.on_text) {
    m_.on_text(s);
  } else {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
  }
}

// Works like print(), except that nothing goes into the trace.
void Dos::print_error(std::string_view s) {
  to_screen(s);
  if (m_.on_error_text) {
    m_.on_error_text(s);
  } else {
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
  }
}

DataFileInfo::Kind Dos::data_dir_kind() const {
  using Kind = DataFileInfo::Kind;
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  if (::stat(data_dir_.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Kind::missing
           : errno == ELOOP                    ? Kind::link_loop
           : errno == EACCES                   ? Kind::no_permission
                                               : Kind::unreadable;
  return S_ISDIR(st.st_mode)                          ? Kind::folder
         : S_ISREG(st.st_mode)                        ? Kind::file
         : S_ISFIFO(st.st_mode)                       ? Kind::pipe
         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? Kind::device
                                                      : Kind::unreadable;
}

// A data file by its DOS name, as given or in capitals, opened without waiting (a FIFO or a
// device in its place must not block). -1 with `errno` set when there is none.
int Dos::open_data_fd(const char* name) {
  if (!name || !*name) return errno = ENOENT, -1;
  std::string n(name);
  // A separator, a drive colon or a dot entry makes the name count as absent, so lookup stays with
  // names directly in the data folder.
  if (n.find_first_of("/\\:") != std::string::npos || n == "." || n == "..")
    return errno = ENOENT, -1;
  int fd = ::open((data_dir_ + "/" + n).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Only a missing file leads to the second try; any other error stands, with its errno. A request
  // for "intro.dat" also finds INTRO.DAT, but not Intro.Dat where the host tells case apart.
  if (fd < 0 && errno == ENOENT) {
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    fd = ::open((data_dir_ + "/" + n).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  return fd;
}

DataFileInfo Dos::query_data(const char* name, size_t head_bytes) {
  DataFileInfo info;
  const int fd = open_data_fd(name);
  using Kind = DataFileInfo::Kind;
  if (fd < 0) {
    // A file that exists but cannot be opened still counts as found, and its kind tells why it
    // failed.
    info.found = errno != ENOENT && errno != ENOTDIR;
    info.kind = !info.found                         ? Kind::missing
                : errno == EACCES || errno == EPERM ? Kind::no_permission
                : errno == ELOOP                    ? Kind::link_loop
                                                    : Kind::unreadable;
    return info;
  }
  info.found = true;
  struct stat st {};
  // Asks the open descriptor rather than the path, so the answer describes the very file that was
  // opened.
  const bool stated = fstat(fd, &st) == 0;
  info.kind = !stated                                      ? Kind::unreadable
              : S_ISREG(st.st_mode)                        ? Kind::file
              : S_ISDIR(st.st_mode)                        ? Kind::folder
              : S_ISFIFO(st.st_mode)                       ? Kind::pipe
              : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? Kind::device
                                                           : Kind::unreadable;
  if (info.kind == Kind::file) {
    info.regular = true;
    info.size = uint64_t(st.st_size);
    // Never more than the file holds: 16 bytes asked of a 10-byte file give a head of 10.
    info.head.resize(size_t(std::min<uint64_t>(head_bytes, info.size)));
    size_t got = 0;
    // pread may deliver less than asked, so it repeats from where it stopped. End of file or an
    // error ends the loop, and the head is then cut to what arrived.
    while (got < info.head.size()) {
      const ssize_t k = ::pread(fd, info.head.data() + got, info.head.size() - got, off_t(got));
      if (k <= 0) break;
      got += size_t(k);
    }
    info.head.resize(got);
  }
  ::close(fd);
  return info;
}

// DOS opens files only: a folder, FIFO or device of that name is no data file.
std::FILE* Dos::open_data(const char* name) {
  const int fd = open_data_fd(name);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Not blocking mattered for the open only; the stream handed out reads in the ordinary blocking
  // way.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  // On success the stream owns the descriptor and fclose releases both; on failure it is still
  // held here and must be closed.
  if (!f) ::close(fd);
  return f;
}

}  // namespace pc
