// Storage for a program-wide object whose constructor must run after the machine powers
// on: the start-up constructs it in place and the end of the run destroys it.
#pragma once

#include <memory>
#include <utility>

#include "machine/restart.h"

namespace vq {

template <class T>
class StaticObject {
 public:
  constexpr StaticObject() {}
  ~StaticObject() {}
  StaticObject(const StaticObject&) = delete;
  StaticObject& operator=(const StaticObject&) = delete;

  template <class... A>
  void construct(A&&... a) {
    if (!alive_) {
      std::construct_at(&value_, std::forward<A>(a)...);
      alive_ = true;
    }
  }
  void destroy() {
    if (alive_) {
      alive_ = false;
      value_.~T();
    }
  }
  // A reference that may be taken before the object is constructed.
  constexpr T& get() { return value_; }

 private:
  union {
    T value_;
  };
  bool alive_ = false;
};

// Put back as never constructed: a run that ended without destroying it left it on a
// machine that is gone.
namespace restart {
template <class T>
inline constexpr bool by_bytes<StaticObject<T>> = true;
}

}  // namespace vq
