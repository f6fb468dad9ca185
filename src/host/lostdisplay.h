// A display connection that breaks (the X server gone, the window killed from outside) would
// end the process through Xlib's own exit. This hands it to the host instead.
#pragma once

#include <functional>

namespace host {

// `then` runs on the thread that found the connection broken and must not return. Only the
// X11 video driver needs it; elsewhere this does nothing.
void on_lost_display(std::function<void()> then);

}  // namespace host
