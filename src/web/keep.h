// Runs kept whole on their way to a seek's place, in the page's memory: at a scene's begin the
// machine, the program and the host are all in the WebAssembly memory once the stack has
// unwound into it (ASYNCIFY), so a copy of it is the run. A later seek at or past that begin
// goes on from the copy instead of running the program again from power-on.
#pragma once

#include <optional>

#include "host/runner.h"
#include "host/scenes.h"

namespace web::kept {

// Keeps the run here, unless one is kept there already or the kept runs hold all they may.
// Returns where a later take_back() took the run back here to go; nothing when the run goes
// on as it was.
std::optional<host::ShowPlace> keep(const host::KeptAt& at);
// Goes on from the latest run kept on the way to `to`, and does not return; returns when
// none was kept before it.
void take_back(const host::ShowPlace& to);
// Whether the kept runs hold all they may: nothing more is kept.
bool full();

}  // namespace web::kept
