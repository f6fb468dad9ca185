// Storage for a program-wide object whose constructor must run after the machine powers
// on: the start-up constructs it in place and the end of the run destroys it.
#pragma once

#include <new>
#include <utility>

namespace vq {

template <class T>
class StaticObject {
 public:
  template <class... A>
  void construct(A&&... a) {
    if (!alive_) {
      new (buf_) T(std::forward<A>(a)...);
      alive_ = true;
    }
  }
  void destroy() {
    if (alive_) {
      alive_ = false;
      get().~T();
    }
  }
  bool alive() const { return alive_; }
  T& get() { return *std::launder(reinterpret_cast<T*>(buf_)); }

 private:
  alignas(T) unsigned char buf_[sizeof(T)];
  bool alive_ = false;
};

}  // namespace vq
