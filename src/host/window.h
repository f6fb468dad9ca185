// The SDL2 window: shows the newest composed picture at 4:3, feeds keys to the emulated
// keyboard, and handles the host's own keys (Alt+Enter, Ctrl+F5, Pause, Ctrl+PgDn, Ctrl+PgUp,
// Ctrl+Q).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "pc/picture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

// What the window does to the run (each called on the window's thread).
class WindowLink {
 public:
  virtual ~WindowLink() = default;
  virtual void key(uint8_t set1_byte) = 0;
  virtual void pause(bool paused) = 0;
  virtual void close() = 0;
  // Ctrl+PgDn (+1) and Ctrl+PgUp (-1): the next or the previous scene.
  virtual void scene_step(int step) = 0;
  // The scene the run is on its way to (shown in the title bar), or empty.
  virtual std::string heading_for() = 0;
};

class Window {
 public:
  // nullptr with `err` set when there is no display.
  static std::unique_ptr<Window> open(int scale, bool fullscreen, std::string& err);
  ~Window();

  // Machine thread: the newest picture.
  void submit(const pc::Picture& p);
  // Main thread: runs until `done` returns true; closing the window ends the machine's run.
  void run(WindowLink& link, const std::function<bool()>& done);
  // Main thread, after run(): shows `screen` until a key is pressed, the window is closed
  // or `stop` returns true (polled a few times a second).
  void hold(const pc::Picture& screen, const std::function<bool()>& stop);
  // Any thread: wake the loop (the program ended).
  void wake();
  // Main thread, before run(): what to do when the display connection breaks; must not
  // return.
  void on_lost_display(std::function<void()> then);

 private:
  Window() = default;
  void present();
  void screenshot();
  void handle_key(WindowLink& link, const void* sdl_event);
  void show_title();
  // Until the X connection has input, wake() is called or `ms` pass.
  void wait(int ms);

  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  std::mutex mu_;
  pc::Picture newest_;
  bool fresh_ = false;
  pc::Picture shown_;
  bool fullscreen_ = false;
  bool paused_ = false;
  std::string heading_for_;
  uint32_t wake_event_ = 0;
  int x_fd_ = -1;
  int wake_fd_[2] = {-1, -1};
};

}  // namespace host
