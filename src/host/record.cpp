#include "host/record.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/yuv.h"

extern char** environ;

namespace host {

namespace {

// Runs a program with arguments (no shell); stdin from `in_fd` (or /dev/null), stdout and
// stderr quiet, in a process group of its own, so that Ctrl+C in the terminal reaches only
// us and an interrupted recording can still be finished. Returns the pid or -1.
pid_t spawn(const std::vector<std::string>& args, int in_fd) {
  std::vector<std::string> store = args;
  std::vector<char*> argv;
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

bool wait_ok(pid_t pid) {
  int st = 0;
  return pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace

std::unique_ptr<Recorder> Recorder::start(const std::string& out, int scale, std::string& err) {
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<Recorder> r(new Recorder());
  if (scale <= 0) scale = kDefaultScale;
  r->width_ = 320 * scale;
  r->height_ = 240 * scale;
  r->out_ = out;
  r->video_ = out + ".video.mkv";
  int p[2];
  if (pipe(p) != 0) {
    err = "cannot make a pipe";
    return nullptr;
  }
  fcntl(p[1], F_SETFD, FD_CLOEXEC);
  // Room for a few pictures, so that neither side waits on the other's every write.
  fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
  const std::string size = std::to_string(r->width_) + "x" + std::to_string(r->height_);
  // The fastest preset is also the crispest here: no deblocking to soften the pixels' edges
  // (45 dB against a lossless encode of the show's first minute, where veryfast gives 42).
  r->pid_ = spawn({"ffmpeg",   "-y",      "-loglevel", "error",   "-f",      "rawvideo",
                   "-pix_fmt", "yuv420p", "-s",        size,      "-r",      std::to_string(kFps),
                   "-i",       "-",       "-c:v",      "libx264", "-preset", "ultrafast",
                   "-crf",     "18",      "-pix_fmt",  "yuv420p", r->video_},
                  p[0]);
  close(p[0]);
  if (r->pid_ < 0) {
    close(p[1]);
    err = "cannot run ffmpeg (install the Debian package ffmpeg)";
    return nullptr;
  }
  r->fd_ = p[1];
  Recorder* self = r.get();
  // A few pictures may wait for the encoder; beyond that the machine waits for it.
  r->encoder_ = std::make_unique<Worker<Job>>(
      "vq-encode", [self](const Job& j) { self->emit(j); }, 4);
  return r;
}

Recorder::~Recorder() {
  encoder_.reset();
  if (fd_ >= 0) close(fd_);
  if (pid_ > 0) {  // never finished: the run stopped before it began
    waitpid(pid_, nullptr, 0);
    unlink(video_.c_str());
  }
}

void Recorder::emit(const Job& j) {
  if (failed_) return;
  picture_to_yuv420(*j.picture, width_, height_, yuv_);
  for (uint64_t k = 0; k < j.frames; ++k) {
    size_t done = 0;
    while (done < yuv_.size()) {
      const ssize_t n = write(fd_, yuv_.data() + done, yuv_.size() - done);
      if (n <= 0) {
        failed_ = true;
        return;
      }
      done += size_t(n);
    }
  }
}

void Recorder::begin_at(uint64_t t_ns) {
  begin_ns_ = t_ns;
  next_frame_ = t_ns;
}

void Recorder::frame(const pc::Picture& p, uint64_t t_ns) {
  // Each output frame shows the picture that was on screen at its moment.
  uint64_t frames = 0;
  while (last_ && next_frame_ <= t_ns) {
    ++frames;
    next_frame_ += 1000000000ull / kFps;
  }
  if (frames) encoder_->post(Job{last_, frames});
  last_ = std::make_shared<const pc::Picture>(p);
}

bool Recorder::finish(const std::string& wav, std::string& err) {
  if (last_) encoder_->post(Job{last_, 1});
  encoder_->drain();
  close(fd_);
  fd_ = -1;
  const bool video_ok = wait_ok(pid_) && !failed_;
  pid_ = -1;
  if (!video_ok) {
    err = "ffmpeg could not write the video";
    unlink(video_.c_str());
    return false;
  }
  std::vector<std::string> mux{"ffmpeg", "-y", "-loglevel", "error", "-i", video_};
  if (!wav.empty()) {
    // The sound was written from the start of the run: the video's part of it begins later.
    if (begin_ns_) {
      char at[32];
      std::snprintf(at, sizeof at, "%.9f", double(begin_ns_) / 1e9);
      mux.insert(mux.end(), {"-ss", at});
    }
    mux.insert(mux.end(), {"-i", wav});
  }
  mux.insert(mux.end(), {"-c:v", "copy"});
  if (!wav.empty()) mux.insert(mux.end(), {"-c:a", "aac", "-b:a", "192k"});
  mux.push_back(out_);
  const bool ok = wait_ok(spawn(mux, -1));
  unlink(video_.c_str());
  if (!ok) err = "ffmpeg could not write " + out_;
  return ok;
}

}  // namespace host
