#include "host/record.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>

#include "host/ending.h"
#include "host/paths.h"
#include "host/yuv.h"

namespace host {

// Runs one piece of work in `n` bands side by side: the caller's thread and n - 1 of its own.
class Bands {
 public:
  explicit Bands(int n) : n_(n) {
    for (int i = 1; i < n; ++i) threads_.emplace_back([this, i] { loop(i); });
  }
  ~Bands() {
    {
      std::lock_guard lk(mu_);
      stop_ = true;
    }
    go_.notify_all();
    for (auto& t : threads_) t.join();
  }
  int count() const { return n_; }
  void run(const std::function<void(int)>& f) {
    {
      std::lock_guard lk(mu_);
      work_ = &f;
      left_ = n_ - 1;
      ++round_;
    }
    go_.notify_all();
    f(0);
    std::unique_lock lk(mu_);
    done_.wait(lk, [this] { return left_ == 0; });
  }

 private:
  void loop(int band) {
    uint64_t seen = 0;
    std::unique_lock lk(mu_);
    for (;;) {
      go_.wait(lk, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      const auto* f = work_;
      lk.unlock();
      (*f)(band);
      lk.lock();
      if (--left_ == 0) done_.notify_all();
    }
  }

  int n_;
  std::mutex mu_;
  std::condition_variable go_, done_;
  const std::function<void(int)>* work_ = nullptr;
  int left_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

namespace {

int cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

std::string reason() {
  return std::string(" (") + std::strerror(errno) + ")";
}

}  // namespace

std::unique_ptr<Recorder> Recorder::start(const std::string& out, int scale, int fps,
                                          std::string& err) {
  std::unique_ptr<Recorder> r(new Recorder());
  if (scale <= 0) scale = kDefaultScale;
  r->width_ = 320 * scale;
  r->height_ = 240 * scale;
  r->name_ = out;
  r->out_ = follow_links(out);
  struct stat st {};
  if (stat(r->out_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    err = "cannot record to " + out + ": it is a folder";
    return nullptr;
  }
  if (stat(r->out_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    err = "cannot record to " + out + ": it is not a plain file";
    return nullptr;
  }
  err = VideoFile::check_kind(out);
  if (!err.empty()) return nullptr;
  // The file has no name until it is whole; where the file system cannot do that, a hidden
  // name beside the output's, which an end at once removes.
  const std::string folder = folder_of(r->out_);
  if (!std::getenv("VQ_RECORD_NO_TMPFILE"))
    r->file_fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (r->file_fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ||
                          std::getenv("VQ_RECORD_NO_TMPFILE"))) {
    std::string name = folder + "/." + name_of(r->out_) + ".XXXXXX";
    r->file_fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (r->file_fd_ >= 0) {
      fchmod(
          r->file_fd_, 0644 & ~[] {
            const mode_t m = umask(0);
            umask(m);
            return m;
          }());
      r->hidden_ = name;
      Ending::leave_nothing(name, "");
    }
  }
  if (r->file_fd_ < 0) {
    err = "cannot write " + out + reason();
    return nullptr;
  }
  const int n = cores();
  // x264's threads from the cores, but no more than one for every four rows of macroblocks,
  // nor more than eight: more only wait on each other, each holding pictures of its own.
  const int threads = std::clamp(r->height_ / 64, 1, std::min(n, 8));
  r->framing_ = Framing(fps);
  r->file_ = VideoFile::open(out, r->file_fd_, {r->width_, r->height_, fps, threads}, err);
  if (!r->file_) return nullptr;
  // The conversion of a big picture is shared out, so that it keeps pace with x264's threads.
  r->bands_ = std::make_unique<Bands>(
      std::clamp(r->width_ * r->height_ / (640 * 480), 1, std::clamp(n / 2, 1, 8)));
  int sound[2];
  if (pipe2(sound, O_CLOEXEC) != 0) {
    err = "cannot make a pipe" + reason();
    return nullptr;
  }
  // Seconds of sound may wait, so that neither side waits on the other's every write.
  fcntl(sound[1], F_SETPIPE_SZ, 1 << 20);
  r->sound_in_ = sound[0];
  r->sound_fd_ = sound[1];
  Recorder* self = r.get();
  r->sound_ = std::thread([self] {
    pthread_setname_np(pthread_self(), "vq-sound");
    self->read_sound();
  });
  // A second of pictures may wait for the encoder; beyond that the machine waits for it.
  r->encoder_ = std::make_unique<Worker<Framing::Shown>>(
      "vq-encode", [self](const Framing::Shown& s) { self->emit(s); }, 70);
  return r;
}

Recorder::~Recorder() {
  encoder_.reset();
  if (sound_fd_ >= 0) close(sound_fd_);
  if (sound_.joinable()) sound_.join();
  if (sound_in_ >= 0) close(sound_in_);
  file_.reset();
  if (file_fd_ >= 0) close(file_fd_);  // an unnamed file is gone with it
  if (!hidden_.empty()) unlink(hidden_.c_str());
  Ending::left_nothing();
}

int Recorder::take_sound_fd() {
  const int fd = sound_fd_;
  sound_fd_ = -1;
  return fd;
}

void Recorder::read_sound() {
  std::vector<int16_t> buf(2 * 4096);
  size_t have = 0;  // bytes in buf
  const size_t bytes = buf.size() * sizeof(int16_t);
  for (;;) {
    const ssize_t n = read(sound_in_, reinterpret_cast<char*>(buf.data()) + have, bytes - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += size_t(n);
    const size_t frames = have / 4;
    // After a failure the pipe is still read to its end, so that its writer never blocks.
    if (frames && !failed_ && !file_->sound(buf.data(), frames)) failed_ = true;
    std::memmove(buf.data(), reinterpret_cast<char*>(buf.data()) + frames * 4, have - frames * 4);
    have -= frames * 4;
  }
  if (!failed_ && !file_->end_sound()) failed_ = true;
}

void Recorder::emit(const Framing::Shown& s) {
  if (failed_) return;
  if (s.picture != converted_) {
    AVFrame* f = file_->canvas();
    if (!f) {
      failed_ = true;
      return;
    }
    const YuvPlanes planes{f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1]};
    const int rows = height_ / 2, n = bands_->count();
    bands_->run([&](int band) {
      picture_to_yuv420(*s.picture, width_, height_, planes, rows * band / n,
                        rows * (band + 1) / n);
    });
    converted_ = s.picture;
  }
  for (int64_t k = 0; k < s.count; ++k)
    if (!file_->picture(s.pts + k)) {
      failed_ = true;
      return;
    }
}

void Recorder::begin_at(uint64_t t_ns) {
  framing_.begin_at(t_ns);
}

void Recorder::frame(const pc::Picture& p, uint64_t t_ns) {
  if (auto s = framing_.picture(p, t_ns)) encoder_->post(*s);
}

bool Recorder::put_in_place(std::string& err) {
  if (!hidden_.empty()) {
    if (rename(hidden_.c_str(), out_.c_str()) != 0) {
      err = "cannot write " + name_ + reason();
      return false;
    }
    hidden_.clear();
    Ending::left_nothing();
    return true;
  }
  // Linked in under a name of its own, then over the output's at once.
  std::mt19937 rng(std::random_device{}());
  const std::string self = "/proc/self/fd/" + std::to_string(file_fd_);
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = folder_of(out_) + "/." + name_of(out_) + "." + std::to_string(rng());
    Ending::leave_nothing(name, "");
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      Ending::left_nothing();
      err = "cannot write " + name_ + reason();
      return false;
    }
    const bool ok = rename(name.c_str(), out_.c_str()) == 0;
    if (!ok) {
      err = "cannot write " + name_ + reason();
      unlink(name.c_str());
    }
    Ending::left_nothing();
    return ok;
  }
  err = "cannot write " + name_ + " (no free name beside it)";
  return false;
}

bool Recorder::finish(uint64_t t_ns, std::string& err) {
  const auto ended = std::chrono::steady_clock::now();
  if (sound_fd_ >= 0) close(sound_fd_);  // no sound was taken: the video ends silent
  sound_fd_ = -1;
  sound_.join();
  // The last picture stays while the sound rings out or fades after the end, so that both
  // streams end together.
  const uint64_t sound_ns = uint64_t(file_->sound_frames()) * 1000000000ull / 44100;
  int64_t end_pts = 0;
  if (auto s = framing_.end(std::max(t_ns, framing_.begin_ns() + sound_ns), end_pts))
    encoder_->post(*s);
  encoder_->drain();
  const bool any = file_->pictures() > 0;
  const bool ok = file_->finish(end_pts) && !failed_;
  if (!any) {
    err = Ending::signal_number() ? "interrupted before the first picture: no recording kept"
                                  : "no picture was recorded: no recording kept";
    return false;
  }
  if (!ok) {
    err = "cannot write " + name_ + file_->why();
    return false;
  }
  if (Ending::signal_number()) {
    std::fprintf(stderr,
                 "velvetquarry: interrupted: the recording so far becomes %s in %d s (Ctrl+C "
                 "again to discard it)\n",
                 name_.c_str(), kSecondPressMs / 1000);
    const auto until = ended + std::chrono::milliseconds(kSecondPressMs);
    for (auto now = ended; now < until; now = std::chrono::steady_clock::now())
      poll(nullptr, 0,
           int(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1);
  }
  return put_in_place(err);
}

}  // namespace host
