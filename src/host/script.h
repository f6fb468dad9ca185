// What every host does with a run's script: keys pressed on the song clock, pictures saved
// at song times.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/options.h"
#include "pc/computer.h"

namespace host {

// The run's song time in seconds: the song clock once it runs, machine time before.
double song_seconds(const pc::Computer& c);

// The scripted keys, on the song clock: on the virtual clock at the exact tick.
void schedule_keys(pc::Computer& c, const std::vector<KeyPress>& keys);

// The --shot and --picture pictures, each saved from the first picture at or past its time.
class Shots {
 public:
  explicit Shots(const std::vector<Shot>& shots) : shots_(shots), done_(shots.size(), false) {}
  // Whether one of them wants the picture of this retrace.
  bool due(const pc::Computer& c) const;
  // Saves those due from `p`; false, with what went wrong in `err`, when one cannot be
  // written.
  bool take(const pc::Computer& c, const pc::Picture& p, std::string& err);
  // After a run the program ended itself: those not saved yet, from the screen it left
  // (which stays shown); false as take().
  bool take_end(const pc::Picture& screen, std::string& err);
  // What to say of those never saved, a line each.
  std::vector<std::string> missed() const;

 private:
  bool due(const pc::Computer& c, size_t i) const;
  bool save(size_t i, const pc::Picture& p, std::string& err);

  const std::vector<Shot>& shots_;
  std::vector<bool> done_;
};

}  // namespace host
