/*
 * Splits path text at its last slash and uses the folder part to resolve relative links hop by
 * hop.
 */
#include "host/paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::string folder_of(const std::string& p) {
  const size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string name_of(const std::string& p) {
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string follow_links(std::string p) {
  struct stat st {};
  // The cap of 40 hops is what ends a loop of links.
  for (int hops = 0; hops < 40; ++hops) {
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char to[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), to, sizeof to - 1);
    if (n <= 0) break;
    const std::string target(to, size_t(n));
    // A relative target counts from the link's own folder: a/b pointing to c gives a/c.
    p = target[0] == '/' ? target : folder_of(p) + "/" + target;
  }
  return p;
}

}  // namespace host
