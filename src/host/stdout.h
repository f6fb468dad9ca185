// Standard output, where the program's text and the usage go. A write that does not reach it
// (a full disk, a closed pipe) is a host error, said once at the end with its reason.
#pragma once

#include <string_view>

namespace host {

void put_stdout(std::string_view s);

// At the end of the process: `status`, or 2 when standard output could not be written (said
// on standard error). A signal's status stays.
int stdout_checked(int status);

}  // namespace host
