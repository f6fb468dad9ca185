#include "host/record.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ending.h"
#include "host/yuv.h"

extern char** environ;

namespace host {

namespace {

// Runs a program with arguments (no shell); stdin from `in_fd` (or /dev/null), stdout to
// `out_fd` (or /dev/null), `fd3` and `fd4` as descriptors 3 and 4 when given (each above 4),
// stderr quiet, in a process group of its own, so that Ctrl+C in the terminal reaches only
// us and an interrupted recording can still be finished. Returns the pid or -1.
pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd, int fd3, int fd4) {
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
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, fd3, 3);
  if (fd4 >= 0) posix_spawn_file_actions_adddup2(&fa, fd4, 4);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  else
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

// Moves `fd` above the numbers a child is given (0 to 4), so that no dup2 overwrites it.
int high(int fd) {
  if (fd < 0 || fd > 4) return fd;
  const int h = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return h;
}

// The words of a command line, split at spaces.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) w.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return w;
}

// Three pipes, each end above the numbers a child is given.
bool pipes(int (&v)[2], int (&a)[2], int (&c)[2]) {
  int* all[] = {v, a, c};
  for (int i = 0; i < 3; ++i)
    if (pipe2(all[i], O_CLOEXEC) != 0) {
      while (i-- > 0) {
        close(all[i][0]);
        close(all[i][1]);
      }
      return false;
    }
  for (int* p : all)
    for (int k = 0; k < 2; ++k) p[k] = high(p[k]);
  return true;
}

std::string extension(const std::string& out) {
  const size_t slash = out.rfind('/'), dot = out.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return out.substr(dot);
}

std::string folder_of(const std::string& out) {
  const size_t slash = out.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
}

}  // namespace

std::unique_ptr<Recorder> Recorder::start(const std::string& out, int scale, std::string& err) {
  // A write to an ffmpeg that has ended fails rather than ending the process (a run's ending
  // sees to that already, and takes a SIGPIPE from outside as an end).
  struct sigaction was {};
  if (sigaction(SIGPIPE, nullptr, &was) == 0 && was.sa_handler == SIG_DFL)
    std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<Recorder> r(new Recorder());
  if (scale <= 0) scale = kDefaultScale;
  r->width_ = 320 * scale;
  r->height_ = 240 * scale;
  r->out_ = out;
  // ffmpeg chooses the kind of file by its name: a name of our own with the output's ending,
  // in a private folder, first for a tenth of a second of test video, then linked to the
  // unnamed file.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/velvetquarry-XXXXXX";
  if (!mkdtemp(dir.data())) {
    err = "cannot make a private folder in " + folder_of(dir);
    return nullptr;
  }
  r->private_ = dir;
  r->link_ = dir + "/video" + extension(out);
  Ending::leave_nothing(r->link_, r->private_);
  std::vector<std::string> probe_args = words(
      "ffmpeg -loglevel quiet -f lavfi -i color=black:s=64x64:r=60:d=0.1 -f lavfi -i "
      "anullsrc=r=44100:cl=stereo -t 0.1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
      "-c:a aac");
  probe_args.push_back(r->link_);
  const pid_t probe = spawn(probe_args, -1, -1, -1, -1);
  if (probe < 0) {
    err = "cannot run ffmpeg (install the Debian package ffmpeg)";
    return nullptr;
  }
  const bool writable = wait_ok(probe);
  unlink(r->link_.c_str());
  if (!writable) {
    err =
        "ffmpeg cannot write a video with sound as " + out + " (try a name ending in .mp4 or .mkv)";
    return nullptr;
  }
  // The file has no name until it is whole; where the file system cannot do that, ffmpeg
  // writes the output itself.
  r->file_fd_ = high(open(folder_of(out).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (r->file_fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    err = "cannot write " + out + " (" + std::strerror(errno) + ")";
    return nullptr;
  }
  if (r->file_fd_ >= 0 && symlink("/proc/self/fd/4", r->link_.c_str()) != 0) {
    err = "cannot make a link in " + r->private_;
    return nullptr;
  }
  // Pictures to the video's encoder; the samples to the sound's encoder, its AAC frames on
  // to the video's, which writes the file. The sound has an encoder of its own: in the
  // video's ffmpeg it ran on the thread that feeds x264, a fifth of the recording's time.
  int v[2], a[2], c[2];
  if (!pipes(v, a, c)) {
    err = "cannot make a pipe";
    return nullptr;
  }
  // Room for a few pictures, and for seconds of sound, so that neither side waits on the
  // other's every write.
  fcntl(v[1], F_SETPIPE_SZ, 1 << 20);
  fcntl(a[1], F_SETPIPE_SZ, 1 << 20);
  r->sound_pid_ = spawn(words("ffmpeg -loglevel error -probesize 32 -analyzeduration 0 -f s16le "
                              "-ar 44100 -ac 2 -i pipe:0 -c:a aac -b:a 192k -flush_packets 1 "
                              "-f adts pipe:1"),
                        a[0], c[1], -1, -1);
  close(a[0]);
  close(c[1]);
  const std::string size = std::to_string(r->width_) + "x" + std::to_string(r->height_);
  // The sound is the first input: ffmpeg reads a little of each input before it starts, in
  // order, and the sound is ready before the first picture. Its first frame tells all there
  // is to know, so that ffmpeg reads no more than that. ADTS has no word for the encoder's
  // delay (1024 samples), which a file of AAC's own takes off at the start: said here, the
  // samples decoded from the file are the same as when the video's ffmpeg encoded them.
  // The fastest preset is also the crispest here: no deblocking to soften the pixels' edges
  // (45 dB against a lossless encode of the show's first minute, where veryfast gives 42).
  // A constant quantiser rather than a rate factor: x264 then needs no look-ahead analysis
  // (a seventh of its time), and no picture falls far below the rest (over the whole show
  // the lowest 42 dB where a rate factor of 18 gave 36, the mean 45.7 where it gave 44.2).
  // Six encoder threads: x264's own choice (one and a half per core) crowds a busy host; four
  // kept the encoder waiting on its threads' turns, six took the show in 6 to 8 s where four
  // took 8 to 12. Pictures enough for a second wait in ffmpeg, so that a thread held up
  // for a moment does not stop the machine.
  std::vector<std::string> args = words(
      "ffmpeg -y -loglevel error -probesize 32 -analyzeduration 0 -itsoffset -0.02322 -f aac "
      "-i pipe:3 -thread_queue_size 64 -f rawvideo -pix_fmt yuv420p -s " +
      size + " -r " + std::to_string(kFps) +
      " -i pipe:0 -map 1:v -map 0:a -c:v libx264 -preset ultrafast -qp 20 -threads 6 "
      "-pix_fmt yuv420p -c:a copy");
  args.push_back(r->file_fd_ >= 0 ? r->link_ : out);
  r->pid_ = r->sound_pid_ < 0 ? -1 : spawn(args, v[0], -1, c[0], r->file_fd_);
  close(v[0]);
  close(c[0]);
  if (r->pid_ < 0) {
    close(v[1]);
    close(a[1]);
    err = "cannot run ffmpeg (install the Debian package ffmpeg)";
    return nullptr;
  }
  r->fd_ = v[1];
  r->sound_fd_ = a[1];
  Recorder* self = r.get();
  // Two seconds of pictures may wait for the encoder; beyond that the machine waits for it.
  // ffmpeg takes its first pictures only once it has the first of the sound, which is
  // rendered a quarter of a second behind the machine.
  r->encoder_ = std::make_unique<Worker<Job>>(
      "vq-encode", [self](const Job& j) { self->emit(j); }, kFps * 2);
  return r;
}

void Recorder::clean_up() {
  if (!link_.empty()) unlink(link_.c_str());
  if (!private_.empty()) rmdir(private_.c_str());
  link_.clear();
  private_.clear();
  Ending::left_nothing();
}

Recorder::~Recorder() {
  encoder_.reset();
  if (fd_ >= 0) close(fd_);
  if (sound_fd_ >= 0) close(sound_fd_);
  if (sound_pid_ > 0) waitpid(sound_pid_, nullptr, 0);
  if (pid_ > 0) {  // never finished: the run stopped before it began
    waitpid(pid_, nullptr, 0);
    if (file_fd_ < 0) unlink(out_.c_str());
  }
  if (file_fd_ >= 0) close(file_fd_);  // and the unnamed file is gone
  clean_up();
}

int Recorder::take_sound_fd() {
  const int fd = sound_fd_;
  sound_fd_ = -1;
  return fd;
}

void Recorder::emit(const Job& j) {
  if (failed_) return;
  if (j.picture != converted_) picture_to_yuv420(*j.picture, width_, height_, yuv_);
  converted_ = j.picture;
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
  // A picture like the last is the same job again, converted once.
  if (!last_ || !converts_alike(*last_, p)) last_ = std::make_shared<const pc::Picture>(p);
}

bool Recorder::finish(std::string& err) {
  if (last_) encoder_->post(Job{last_, 1});
  encoder_->drain();
  close(fd_);
  fd_ = -1;
  if (sound_fd_ >= 0) close(sound_fd_);  // no sound was taken: the video ends silent
  sound_fd_ = -1;
  const bool sound_ok = wait_ok(sound_pid_);
  sound_pid_ = -1;
  const bool ok = wait_ok(pid_) && sound_ok && !failed_;
  pid_ = -1;
  if (!ok) {
    err = "ffmpeg could not write " + out_;
    if (file_fd_ < 0) unlink(out_.c_str());
    return false;
  }
  if (file_fd_ < 0) return true;
  // Whole: it takes the output's name, in place of what had it.
  const std::string self = "/proc/self/fd/" + std::to_string(file_fd_);
  bool linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, out_.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (!linked && errno == EEXIST && unlink(out_.c_str()) == 0)
    linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, out_.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (!linked) err = "cannot write " + out_ + " (" + std::strerror(errno) + ")";
  return linked;
}

}  // namespace host
