// The start-up check: every data file of the table (machine/datafile.h) there and long enough,
// looked at before the screen changes.
#pragma once

#include <string>

namespace vq {

// Empty when every file is there and long enough; otherwise the message to print. Looks at
// the files through the attached machine's DOS, reading no more of each than its checks need.
std::string check_data();

}  // namespace vq
