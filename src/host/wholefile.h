// A file that appears under its name whole or not at all, for outputs written at one go (a
// picture): a full disk or a run ended on the way leaves what was there before.
#pragma once

#include <cstdio>
#include <string>

namespace host {

class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile();  // an uncommitted file is discarded
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Made unnamed (or, where the file system cannot, under a temporary name) in the folder
  // `path` leads to; a device or a pipe there is written as it is, and so is a file in a
  // folder that takes no new file. False with errno set.
  bool open(const std::string& path);
  std::FILE* file() const { return f_; }
  // Everything written: the file takes the place of whatever `path` led to (through a link,
  // the link's target). False with errno set when it could not be completed; nothing is
  // left then.
  bool commit();

 private:
  void discard();
  std::FILE* f_ = nullptr;
  std::string target_, temp_;  // temp_: the fallback's name while it is written
  bool in_place_ = false;      // written where it is (a device, a pipe)
  bool unnamed_ = false;
};

}  // namespace host
