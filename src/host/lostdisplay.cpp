#include "host/lostdisplay.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <utility>

namespace host {

namespace {
std::function<void()> g_then;

int io_error(Display*) {
  if (g_then) g_then();
  _exit(2);  // not reached: the host's handler ends the process
}
}  // namespace

void on_lost_display(std::function<void()> then) {
  g_then = std::move(then);
  XSetIOErrorHandler(g_then ? io_error : nullptr);
}

}  // namespace host
