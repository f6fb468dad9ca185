// Where a name leads, as a write through it would find it.
#pragma once

#include <string>

namespace host {

// `path` with the links of its final name followed to where a write through them lands (a
// dangling link to the file it would make); as given when it is no link. A link loop ends
// on one of its links.
std::string follow_links(std::string path);

// The folder `path` is in ("." for a bare name).
std::string folder_of(const std::string& path);
// Its final name: what follows the last '/'.
std::string name_of(const std::string& path);

}  // namespace host
