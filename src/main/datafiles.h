// The start-up check: every data file of the table (machine/datafile.h) there and long enough,
// looked at before the screen changes.
#pragma once

#include <string>
#include <vector>

namespace vq {

// Empty when every file is there and long enough (and with `song`, the song file is there to
// be read: what it holds is the song reader's to judge); otherwise the message to print.
// Looks at the files through the attached machine's DOS, reading no more of each than its
// checks need.
std::string check_data(bool song);

// The names of every file the program reads from its data folder, the song's too.
std::vector<std::string> data_file_names();

}  // namespace vq
