#include "host/framing.h"

#include <algorithm>

#include "host/yuv.h"

namespace host {

int64_t Framing::ticks(uint64_t t_ns) const {
  const uint64_t since = t_ns > begin_ns_ ? t_ns - begin_ns_ : 0;
  return int64_t((since * kTicks + 500000000ull) / 1000000000ull);
}

// The frames at the constant rate whose moments have come by `t_ns`.
int64_t Framing::frames_until(uint64_t t_ns) {
  const int64_t start = next_frame_;
  while (begin_ns_ + uint64_t(next_frame_) * 1000000000ull / uint64_t(fps_) <= t_ns) ++next_frame_;
  return next_frame_ - start;
}

std::optional<Framing::Shown> Framing::picture(const pc::Picture& p, uint64_t t_ns) {
  if (last_ && converts_alike(*last_, p)) return std::nullopt;
  std::optional<Shown> out;
  if (fps_) {
    // The picture that was on screen until now fills the frames that have come meanwhile.
    const int64_t from = next_frame_;
    if (last_) {
      const int64_t n = frames_until(t_ns);
      if (n) out = Shown{last_, from, n};
    }
    last_ = std::make_shared<const pc::Picture>(p);
    return out;
  }
  // The first picture stands from the video's beginning.
  last_ = std::make_shared<const pc::Picture>(p);
  const int64_t pts = last_pts_ < 0 ? 0 : std::max(ticks(t_ns), last_pts_ + 1);
  last_pts_ = pts;
  return Shown{last_, pts, 1};
}

std::optional<Framing::Shown> Framing::end(uint64_t t_ns, int64_t& end_pts) {
  if (!last_) {
    end_pts = 0;
    return std::nullopt;
  }
  if (!fps_) {
    end_pts = std::max(ticks(t_ns), last_pts_ + 1);
    return std::nullopt;
  }
  const int64_t from = next_frame_;
  const int64_t n = std::max<int64_t>(1, frames_until(t_ns));
  next_frame_ = from + n;
  end_pts = next_frame_;
  return Shown{last_, from, n};
}

}  // namespace host
