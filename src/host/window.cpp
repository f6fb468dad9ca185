/*
 * Opens an SDL window, shows the newest picture handed to it and turns key events into calls on a
 * WindowLink. Another thread leaves a picture in newest_ under mu_ and wakes the loop; run() swaps
 * it into shown_, and present() draws from shown_ without the lock. Waking takes one of two routes
 * fixed in open(): a pipe polled beside the X11 connection, or an SDL user event elsewhere. After
 * run() has returned, hold() keeps a last picture up with a loop of its own that sends nothing to
 * the link.
 */
#include "host/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/fit.h"
#include "host/keymap.h"
#include "host/lostdisplay.h"
#include "host/png.h"

namespace host {

namespace {
const char* kTitle = "VelvetQuarry";

// A key of its own is no key press to end on: Alt, Ctrl, Shift and the like come first.
bool is_modifier(SDL_Scancode sc) {
  // The range relies on SDL numbering the left and right Ctrl, Shift, Alt and GUI keys in one
  // unbroken run.
  return (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sc == SDL_SCANCODE_CAPSLOCK ||
         sc == SDL_SCANCODE_NUMLOCKCLEAR || sc == SDL_SCANCODE_SCROLLLOCK;
}

}  // namespace

std::unique_ptr<Window> Window::open(int scale, bool fullscreen, std::string& err) {
  if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
    err = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    err = SDL_GetError();
    return nullptr;
  }
  // SDL falls back to drivers that show nothing; without a real display there is no window,
  // unless the user asked for such a driver by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
      !(asked && !std::strcmp(asked, driver))) {
    err = "no display found";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  // Without a given scale, the largest of 3, 2 and 1 that stays within nine tenths of the desktop.
  // On 1024x768 the limits are 921 and 691: 960 is too wide at 3, so 2 gives 640x480. If the
  // desktop size cannot be read, 3 stands.
  if (scale <= 0) {
    SDL_DisplayMode dm;
    scale = 3;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0)
      while (scale > 1 && (320 * scale > dm.w * 9 / 10 || 240 * scale > dm.h * 9 / 10)) --scale;
  }
  w->win_ = SDL_CreateWindow(
      kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
      SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!w->win_) {
    err = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  w->fullscreen_ = fullscreen;
  w->ren_ = SDL_CreateRenderer(w->win_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!w->ren_) w->ren_ = SDL_CreateRenderer(w->win_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->ren_) {
    err = SDL_GetError();
    SDL_DestroyWindow(w->win_);
    w->win_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // SDL reads this hint when a texture is created, so it has to be set before present() makes the
  // first one.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  w->wake_event_ = SDL_RegisterEvents(1);
  // On X11 the loop waits on the connection and a pipe of its own: a thread that wakes it
  // makes no X call, so only this thread can meet a broken connection.
  SDL_SysWMinfo info;
  // SDL wants the caller's version filled in before it will answer the query below.
  SDL_VERSION(&info.version);
  // The pipe is made last in the condition, so x_fd_ >= 0 also means that both ends of wake_fd_
  // are open; wake() and wait() count on that.
  if (SDL_GetWindowWMInfo(w->win_, &info) && info.subsystem == SDL_SYSWM_X11 &&
      pipe2(w->wake_fd_, O_CLOEXEC | O_NONBLOCK) == 0)
    w->x_fd_ = XConnectionNumber(info.info.x11.display);
  return w;
}

Window::~Window() {
  if (tex_) SDL_DestroyTexture(tex_);
  if (ren_) SDL_DestroyRenderer(ren_);
  if (win_) SDL_DestroyWindow(win_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  for (int fd : wake_fd_)
    if (fd >= 0) close(fd);
}

// A picture not yet shown is overwritten, so a slow window skips pictures and never holds up the
// caller with a queue. The wake comes after the lock is released, so the loop does not wake only
// to wait for mu_.
void Window::submit(const pc::Picture& p) {
  {
    std::lock_guard lk(mu_);
    newest_ = p;
    fresh_ = true;
  }
  wake();
}

void Window::on_lost_display(std::function<void()> then) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && !std::strcmp(driver, "x11")) host::on_lost_display(std::move(then));
}

void Window::wake() {
  if (x_fd_ >= 0) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_[1], &b, 1);  // full: already woken
    return;
  }
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

// Input on the X connection merely ends the wait; the caller's next SDL_PollEvent reads it. The
// pipe is emptied here, so many wakes become one, and its non-blocking mode is what ends the read
// loop.
void Window::wait(int ms) {
  pollfd p[2] = {{x_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
  if (poll(p, 2, ms) <= 0 || !(p[1].revents & POLLIN)) return;
  char b[64];
  while (read(wake_fd_[0], b, sizeof b) > 0) {
  }
}

void Window::present() {
  if (shown_.pixels.empty()) {
    SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
    SDL_RenderClear(ren_);
    SDL_RenderPresent(ren_);
    return;
  }
  // The texture is kept from picture to picture and replaced only when the picture's size changes.
  if (!tex_ || tex_w_ != shown_.width || tex_h_ != shown_.rows) {
    if (tex_) SDL_DestroyTexture(tex_);
    tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, shown_.width,
                             shown_.rows);
    tex_w_ = shown_.width;
    tex_h_ = shown_.rows;
  }
  if (!tex_) return;
  // Each pixel is an index into a palette of three bytes per colour: index 5 takes bytes 15 to 17
  // of rgb8. The buffer is sized by width and rows but filled by the pixel count, so pixels must
  // hold no more than width * rows entries.
  std::vector<uint8_t> rgb(size_t(shown_.width) * shown_.rows * 3, 0);
  for (size_t i = 0; i < shown_.pixels.size(); ++i)
    std::memcpy(&rgb[i * 3], &shown_.rgb8[shown_.pixels[i] * 3], 3);
  SDL_UpdateTexture(tex_, nullptr, rgb.data(), shown_.width * 3);
  int ww, wh;
  SDL_GetRendererOutputSize(ren_, &ww, &wh);
  const Rect r = fit_picture(ww, wh, shown_.width);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
  SDL_RenderClear(ren_);
  SDL_RenderCopy(ren_, tex_, nullptr, &dst);
  SDL_RenderPresent(ren_);
}

void Window::screenshot() {
  if (shown_.pixels.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories("capture", ec);
  // Takes the first free number, so earlier screenshots stay; once all 9999 names exist, nothing
  // is written.
  for (int n = 1; n < 10000; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "capture/image%04d.png", n);
    if (std::filesystem::exists(name)) continue;
    if (write_png(name, as_shown(shown_)))
      std::fprintf(stderr, "velvetquarry: screenshot saved as %s\n", name);
    else
      std::fprintf(stderr, "velvetquarry: cannot write %s (%s)\n", name, std::strerror(errno));
    return;
  }
}

// The window's own combinations return early, so that the emulated keyboard does not see them;
// what remains goes to the link as scan code bytes, key repeats included.
void Window::handle_key(WindowLink& link, const void* ev) {
  const SDL_KeyboardEvent& k = *static_cast<const SDL_KeyboardEvent*>(ev);
  const bool down = k.type == SDL_KEYDOWN;
  if (down && k.keysym.scancode == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
    if (!k.repeat) {
      fullscreen_ = !fullscreen_;
      SDL_SetWindowFullscreen(win_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    return;
  }
  if (k.keysym.scancode == SDL_SCANCODE_F5 && (k.keysym.mod & KMOD_CTRL)) {
    if (down && !k.repeat) screenshot();
    return;
  }
  if (k.keysym.scancode == SDL_SCANCODE_PAUSE) {
    if (down && !k.repeat) {
      paused_ = !paused_;
      link.pause(paused_);
      show_title();
    }
    return;
  }
  // Keys the program never reads with Ctrl: scenes and the end, as a full screen has no
  // close button.
  const SDL_Scancode sc = k.keysym.scancode;
  if ((k.keysym.mod & KMOD_CTRL) &&
      (sc == SDL_SCANCODE_PAGEDOWN || sc == SDL_SCANCODE_PAGEUP || sc == SDL_SCANCODE_Q)) {
    // Repeats are not filtered here: holding the key steps on through the scenes.
    if (down && sc == SDL_SCANCODE_Q)
      link.close();
    else if (down)
      link.scene_step(sc == SDL_SCANCODE_PAGEDOWN ? 1 : -1);
    return;
  }
  for (uint8_t b : set1_bytes(int(k.keysym.scancode), down)) link.key(b);
}

void Window::show_title() {
  std::string t = kTitle;
  if (paused_)
    t += " (paused: press Pause)";
  else if (!heading_for_.empty())
    t += " (on the way to " + heading_for_ + ")";
  SDL_SetWindowTitle(win_, t.c_str());
}

void Window::run(WindowLink& link, const std::function<bool()>& done) {
  present();
  while (!done()) {
    if (std::string h = link.heading_for(); h != heading_for_) {
      heading_for_ = std::move(h);
      show_title();
    }
    SDL_Event e;
    bool dirty = false;
    // On X11 this only polls, as the sleep comes at the end of the turn; elsewhere the sleep of up
    // to 10 ms happens here.
    if (x_fd_ >= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, 10)) {
      do {
        switch (e.type) {
          case SDL_QUIT:
            link.close();
            break;
          case SDL_KEYDOWN:
          case SDL_KEYUP:
            handle_key(link, &e.key);
            break;
          case SDL_WINDOWEVENT:
            dirty = true;
            break;
          default:
            break;
        }
      } while (SDL_PollEvent(&e));
    }
    {
      // Swapping keeps the lock short, and drawing happens after its release.
      std::lock_guard lk(mu_);
      if (fresh_) {
        std::swap(shown_, newest_);
        fresh_ = false;
        dirty = true;
      }
    }
    // The 10 ms limit makes sure that done() and heading_for() are asked again even when nothing
    // wakes the loop.
    if (dirty)
      present();
    else if (x_fd_ >= 0)
      wait(10);
  }
}

void Window::hold(const pc::Picture& screen, const std::function<bool()>& stop) {
  {
    std::lock_guard lk(mu_);
    shown_ = screen;
    // Drops a picture still pending from the run, so that it is not taken for a new one.
    fresh_ = false;
  }
  SDL_SetWindowTitle(win_, (std::string(kTitle) + " (the end: a key closes it)").c_str());
  present();
  while (!stop()) {
    SDL_Event e;
    bool dirty = false;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return;
      if (e.type == SDL_WINDOWEVENT) dirty = true;
      // Ignoring repeats keeps a key still held down from the run from closing the last picture at
      // once.
      if (e.type != SDL_KEYDOWN || e.key.repeat) continue;
      const SDL_Keysym k = e.key.keysym;
      if (k.scancode == SDL_SCANCODE_RETURN && (k.mod & KMOD_ALT)) {
        fullscreen_ = !fullscreen_;
        SDL_SetWindowFullscreen(win_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      } else if (k.scancode == SDL_SCANCODE_F5 && (k.mod & KMOD_CTRL)) {
        screenshot();
      } else if (!is_modifier(k.scancode)) {
        return;
      }
    }
    if (dirty) present();
    // Either wait ends after 200 ms, so stop() is asked about five times a second; the null event
    // leaves what arrived in the queue for the poll above.
    if (x_fd_ >= 0)
      wait(200);
    else
      SDL_WaitEventTimeout(nullptr, 200);
  }
}

}  // namespace host
