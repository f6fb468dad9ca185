// The files a run is asked to write, checked before anything is written: against each other
// and against every file the run reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/options.h"

namespace host {

// A file the run reads, and what it is to the run ("the SoundFont").
struct Input {
  std::string what, path;
};

// Every file the program reads from `data_dir` (the song too), and `soundfont` when not empty.
std::vector<Input> run_inputs(const std::string& data_dir, const std::string& soundfont);

// The error when an output of --wav, --trace, --record, --shot and --picture names one of
// `inputs` or another's file, however it is spelled and wherever its links lead (a name that
// does not exist yet by where it will be made); nullopt when each has a file of its own.
std::optional<std::string> colliding_files(const Options& o, const std::vector<Input>& inputs);

}  // namespace host
