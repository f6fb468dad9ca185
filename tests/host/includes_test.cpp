// The hosts reach the machine and the program only through the headers the host contract
// (pc/computer.h) names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// Scans the .cpp and .h files directly in src/host and src/web, line by line, and checks their
// quoted includes against exact header names and the hosts' own directories.
TEST(HostIncludes, OnlyTheContractsHeaders) {
  const std::set<std::string> allowed = {"pc/computer.h",   "pc/config.h",     "pc/profile.h",
                                         "pc/timesource.h", "pc/midicall.h",   "pc/picture.h",
                                         "main/program.h",  "main/datafiles.h"};
  const std::set<std::string> own = {"host/", "web/"};
  for (const char* dir : {"src/host", "src/web"})
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(VQ_SOURCE_DIR) + "/" + dir)) {
      const std::string ext = e.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("#include \"", 0) != 0) continue;
        // The matched prefix takes 10 characters, so in a line including "host/png.h" the path
        // runs from index 10 to the quote at 20.
        const std::string h = line.substr(10, line.find('"', 10) - 10);
        // With no slash, npos + 1 wraps to 0, and the empty prefix leaves the name to the allowed
        // set.
        if (own.count(h.substr(0, h.find('/') + 1))) continue;
        EXPECT_TRUE(allowed.count(h)) << e.path().filename() << " includes " << h;
      }
    }
}

}  // namespace
