// A run of the program starts from the same state however many ran before it in the process:
// every program-wide variable is registered where it is defined, with the value it has there,
// and the start of a run puts every registered one back. A test lists the writable data of
// the program's objects and fails on any variable not registered.
//
//   uint16_t voxpos = 0, voypos = 0;
//   VQ_RESTARTS(voxpos, voypos);
//
// At namespace scope, after the definitions (a function keeps no statics of its own).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vq::restart {

// Put back byte for byte: plain values, pointers, arrays and records of them.
template <class T>
inline constexpr bool by_bytes = std::is_trivially_copyable_v<T>;

struct Place {
  void* at;
  std::size_t size;
};

template <class... T>
std::array<Place, sizeof...(T)> places(T&... v) {
  static_assert((by_bytes<T> && ...), "a registered variable is put back byte for byte");
  return {Place{static_cast<void*>(std::addressof(v)), sizeof v}...};
}

// The variables of one VQ_RESTARTS line and the bytes they held when it ran.
class Group {
 public:
  template <std::size_t N>
  Group(const char* names, const char* file, const std::array<Place, N>& p)
      : Group(names, file, p.data(), N) {}
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  struct Variable {
    const char* file;
    std::string_view name;
    Place place;
  };
  // Every registered variable, in no particular order.
  static std::vector<Variable> all();

 private:
  friend void reset_all();
  Group(const char* names, const char* file, const Place* p, std::size_t n);

  struct Item {
    Place place;
    std::string_view name;
    std::unique_ptr<unsigned char[]> initial;  // null: all zeros
  };
  const char* file_;
  std::vector<Item> items_;
  Group* next_;
};

// Every registered variable back to its value at start-up.
void reset_all();

}  // namespace vq::restart

#define VQ_RESTART_CAT2(a, b) a##b
#define VQ_RESTART_CAT(a, b) VQ_RESTART_CAT2(a, b)
#define VQ_RESTARTS(...)                                                              \
  [[maybe_unused]] static ::vq::restart::Group VQ_RESTART_CAT(vq_restart_, __LINE__)( \
      #__VA_ARGS__, __FILE__, ::vq::restart::places(__VA_ARGS__))
