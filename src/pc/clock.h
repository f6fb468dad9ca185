// Clock policies and machine profiles.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

enum class ClockKind { Virtual, Real };

// Virtual cost of a video-memory byte and of a port access, named after the bus.
struct Profile {
  std::string name;
  uint64_t mem_ns;
  uint64_t port_ns;
};

// Known names: isa8, isa16, vlb, pci. Returns nullopt for any other.
std::optional<Profile> find_profile(std::string_view name);
Profile profile_by_name(std::string_view name);

class Clock {
 public:
  explicit Clock(ClockKind k) : kind_(k) { rebase(0); }
  bool is_virtual() const { return kind_ == ClockKind::Virtual; }
  void set_kind(ClockKind k) { kind_ = k; }
  // Real clock: machine time now, from the host's monotonic clock.
  uint64_t host_ns() const {
    const auto d = std::chrono::steady_clock::now() - base_;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return ns < 0 ? 0 : uint64_t(ns);
  }
  // Real clock: make host_ns() read `t` now.
  void rebase(uint64_t t) {
    base_ = std::chrono::steady_clock::now() - std::chrono::nanoseconds(t);
  }
  std::chrono::steady_clock::time_point host_time_of(uint64_t t) const {
    return base_ + std::chrono::nanoseconds(t);
  }

 private:
  ClockKind kind_;
  std::chrono::steady_clock::time_point base_;
};

}  // namespace pc
