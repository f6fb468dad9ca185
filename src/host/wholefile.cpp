#include "host/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/paths.h"

namespace host {

namespace {
// A name beside the target that no one else picks: the process and a count.
std::string temp_name(const std::string& target) {
  static std::atomic<unsigned> count{0};
  return folder_of(target) + "/." + name_of(target) + "." + std::to_string(getpid()) + "-" +
         std::to_string(count++) + ".part";
}
}  // namespace

WholeFile::~WholeFile() {
  if (f_) discard();
}

bool WholeFile::open(const std::string& path) {
  // What is there is asked of the name itself: a link of /proc's (/dev/stdout) names no path.
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  target_ = follow_links(path);
  if (exists && !S_ISREG(st.st_mode)) {
    in_place_ = true;
    f_ = std::fopen(path.c_str(), "wb");
    return f_ != nullptr;
  }
  int fd = ::open(folder_of(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  unnamed_ = fd >= 0;
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    temp_ = temp_name(target_);
    fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) temp_.clear();
  }
  if (fd < 0 && exists && (errno == EACCES || errno == EPERM)) {
    // A folder that takes no new file, holding a file that may be written: in place, then.
    in_place_ = true;
    f_ = std::fopen(path.c_str(), "wb");
    return f_ != nullptr;
  }
  if (fd < 0) return false;
  // What replaces a file keeps its permissions.
  if (exists) {
    [[maybe_unused]] const int r = fchmod(fd, st.st_mode & 07777);
  }
  f_ = fdopen(fd, "wb");
  if (!f_) {
    const int e = errno;
    ::close(fd);
    if (!temp_.empty()) unlink(temp_.c_str());
    errno = e;
    return false;
  }
  return true;
}

void WholeFile::discard() {
  const int e = errno;
  std::fclose(f_);
  f_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  errno = e;
}

bool WholeFile::commit() {
  if (!f_) return errno = EBADF, false;
  if (std::fflush(f_) != 0 || std::ferror(f_)) {
    if (!errno) errno = EIO;
    discard();
    return false;
  }
  if (in_place_) {
    const bool ok = std::fclose(f_) == 0;
    f_ = nullptr;
    return ok;
  }
  if (unnamed_) {
    // Named beside the target first: a link cannot replace a file, a rename can.
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(f_));
    temp_ = temp_name(target_);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        linkat(fileno(f_), "", AT_FDCWD, temp_.c_str(), AT_EMPTY_PATH) != 0) {
      temp_.clear();
      discard();
      return false;
    }
  }
  if (std::fclose(f_) != 0) {
    f_ = nullptr;
    const int e = errno;
    unlink(temp_.c_str());
    errno = e;
    return false;
  }
  f_ = nullptr;
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    unlink(temp_.c_str());
    errno = e;
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace host
