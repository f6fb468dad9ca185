// The program's view of the emulated PC: DOS-style free functions that reach the machine
// the host powered on. Nothing here knows about the host's libraries.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Machine;

// A real-mode far address.
struct FarAddr {
  uint16_t seg = 0;
  uint16_t off = 0;
  uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
  bool null() const { return seg == 0 && off == 0; }
  bool operator==(const FarAddr&) const = default;
};

// Register block for software interrupts and far calls into firmware or drivers.
// `ptr` carries ES:DI when it names host memory (a far block of the program).
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0;
  const void* ptr = nullptr;
  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
};

using Routine = std::function<void(Regs&)>;

// The machine the program runs on; set by the host (or a test) for the calling thread, and
// unset on that thread (attach(nullptr), or Attach's end) before the thread ends or the
// machine goes away on another thread.
Machine& machine();
void attach(Machine* m);

// Attaches a machine for as long as it lives; the one attached before comes back after it,
// so a scope left early (a failed assertion, an exception) never leaves a dead machine
// attached.
class Attach {
 public:
  explicit Attach(Machine& m);
  ~Attach();
  Attach(const Attach&) = delete;
  Attach& operator=(const Attach&) = delete;

 private:
  Machine* previous_;
};

// Ports. Every access is a check point.
void out8(uint16_t port, uint8_t v);
void out16(uint16_t port, uint16_t v);  // low byte to port, high byte to port + 1
uint8_t in8(uint16_t port);

// Conventional memory (A000:0000-FFFF reaches the VGA).
uint8_t peekb(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t v);
uint16_t peek(uint16_t seg, uint16_t off);
void poke(uint16_t seg, uint16_t off, uint16_t v);

namespace detail {
// A byte write to the video window that needs the planes only (the bit mask lets the whole
// byte through), made without a call: the attached machine hands out how many may go before
// its next check point and, before anything else reaches it, takes back the count and
// charges their time, so the machine sees what single calls would have done.
struct VideoFast {
  enum Kind : uint32_t { kAllPlanes, kChain4, kSomePlanes };
  int64_t left = 0;  // bytes that may still go this way; 0: the next one goes to the machine
  uint32_t* words = nullptr;  // the planes, a word per address (plane p in byte p)
  uint32_t planes = 0;        // the map mask, a byte per plane
  Kind kind = kAllPlanes;
};
// The calling thread's: its attached machine grants the bytes on that thread.
// Local-exec: the program is one executable, and the linker relaxation of the initial-exec
// form leaves a null check after it reading stale flags (a sanitizer build misfires).
// A page has one thread, and with bulk memory its linker would want shared memory for
// thread-local storage: a plain variable there.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VQ_MACHINE_THREAD_LOCAL
#define VQ_LOCAL_EXEC
#else
#define VQ_MACHINE_THREAD_LOCAL thread_local
#define VQ_LOCAL_EXEC [[gnu::tls_model("local-exec")]]
#endif
extern VQ_MACHINE_THREAD_LOCAL constinit VideoFast video_fast VQ_LOCAL_EXEC;
// This thread's, through a plain pointer: addressed through the thread register at each
// access instead, a byte write takes a fifth longer on some cores (BM_VideoByte). The empty
// asm only hides where the pointer came from; the compiler still takes it once a loop.
inline VideoFast& this_threads_video_fast() {
  VideoFast* p = &video_fast;
#if defined(__x86_64__)
  asm("" : "+r"(p));
#endif
  return *p;
}
void vwrite_slow(uint16_t off, uint8_t v);
void vwrite_rows_slow(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                      uint32_t height);
// The bytes up to the next check point for the inline path, now: true when n may go so.
bool vwrite_grant(uint64_t n);
// A machine going away: it is attached no longer, and nothing reaches it.
void machine_gone(Machine* m);
// tick_read_point when it needs no call that could unwind: true; else false, and only
// tick_read_point will do.
bool tick_read_quiet() noexcept;
}  // namespace detail

// The VGA window at segment A000h, by offset. Each byte is costed and counted.
uint8_t vread(uint16_t off);
inline void vwrite(uint16_t off, uint8_t v) {
  detail::VideoFast& f = detail::this_threads_video_fast();
  if (f.left <= 0) [[unlikely]]
    return detail::vwrite_slow(off, v);
  --f.left;
  uint32_t* const words = f.words;
  if (f.kind == detail::VideoFast::kAllPlanes) {
    words[off] = v * 0x01010101u;
  } else if (f.kind == detail::VideoFast::kChain4) {
    // Address a is plane a & 3 at a & FFFCh: byte 4 (a & FFFCh) + (a & 3) = a + 3 (a & FFFCh).
    reinterpret_cast<uint8_t*>(words)[off + 3 * std::size_t(off & 0xFFFC)] = v;
  } else [[unlikely]] {
    words[off] = (words[off] & ~f.planes) | (v * 0x01010101u & f.planes);
  }
}
// Runs of byte accesses at off, off + 1, ... (wrapping at 64 KiB), each costed and counted
// as a single one would be: the same machine, faster on the host.
void vwrite_run(uint16_t off, const uint8_t* src, uint32_t count);
void vwrite_strided(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t count);
// Columns b = 0 .. width - 1 in turn, each down from off + b by stride, taking row r of
// column b from src[r * width + b]: a vwrite_strided of each column, made faster.
void vwrite_columns(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                    uint32_t height);
// Passes p = 0 .. passes - 1 in turn, each the map mask set to masks[p] and then a
// vwrite_columns whose byte at column b, row r is the byte of the lowest plane of masks[p]
// (plane 0 for none) in src[r * width + b]. With disjoint masks and each pass's bytes the same
// in all its planes, the passes' bytes go together, a word a store, wherever no check point
// comes between them.
void vwrite_planes(uint16_t off, uint16_t stride, const uint32_t* src, uint32_t width,
                   uint32_t height, const uint8_t* masks, int passes);
// Rows r = 0 .. height - 1 in turn, row r at off + r * stride from src[r * width ...]: a
// vwrite_run of each row. A few bytes that all go before the next check point take the
// inline path with one test for them all; the rest go to the machine, a call for all rows.
inline void vwrite_rows(uint16_t off, uint16_t stride, const uint8_t* __restrict src,
                        uint32_t width, uint32_t height) {
  constexpr uint64_t kInline = 128;  // past this the machine's vector loops win
  detail::VideoFast& f = detail::this_threads_video_fast();
  const uint64_t n = uint64_t(width) * height;
  if (n > kInline || f.left < int64_t(n)) [[unlikely]]
    return detail::vwrite_rows_slow(off, stride, src, width, height);
  f.left -= int64_t(n);
  uint32_t* __restrict const words = f.words;
  const uint32_t planes = f.planes;
  auto rows = [&](auto put) {
    for (uint32_t r = 0; r < height; ++r, off = uint16_t(off + stride), src += width)
      for (uint32_t b = 0; b < width; ++b) put(uint16_t(off + b), src[b]);
  };
  if (f.kind == detail::VideoFast::kAllPlanes) {
    rows([&](uint16_t at, uint8_t v) { words[at] = v * 0x01010101u; });
  } else if (f.kind == detail::VideoFast::kChain4) {
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(words);
    rows([&](uint16_t at, uint8_t v) { bytes[at + 3 * std::size_t(at & 0xFFFC)] = v; });
  } else {
    rows([&](uint16_t at, uint8_t v) {
      words[at] = (words[at] & ~planes) | (v * 0x01010101u & planes);
    });
  }
}
// Byte writes made by draw(put), each put(off, v) a vwrite(off, v) in the same order, and
// draw reaching the machine no other way: when at most `most` of them go and all may go
// before the next check point, straight into the planes with one test for them all;
// otherwise each as a vwrite. So a scene can write in the order that suits the host.
template <class Draw>
inline void vwrite_batch(uint64_t most, Draw&& draw) {
  detail::VideoFast& f = detail::this_threads_video_fast();
  if (f.left < int64_t(most) && !detail::vwrite_grant(most)) [[unlikely]] {
    draw([](uint16_t at, uint8_t v) { vwrite(at, v); });
    return;
  }
  int64_t used = 0;
  uint32_t* __restrict const words = f.words;
  const uint32_t planes = f.planes;
  if (f.kind == detail::VideoFast::kAllPlanes) {
    draw([&](uint16_t at, uint8_t v) {
      ++used;
      words[at] = v * 0x01010101u;
    });
  } else if (f.kind == detail::VideoFast::kChain4) {
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(words);
    draw([&](uint16_t at, uint8_t v) {
      ++used;
      bytes[at + 3 * std::size_t(at & 0xFFFC)] = v;
    });
  } else if (planes == 0xFF || planes == 0xFF00 || planes == 0xFF0000 || planes == 0xFF000000) {
    // One plane, or two side by side: plain stores of its bytes, no word to merge into.
    uint8_t* const plane = reinterpret_cast<uint8_t*>(words) + std::countr_zero(planes) / 8;
    draw([&](uint16_t at, uint8_t v) {
      ++used;
      plane[4 * std::size_t(at)] = v;
    });
  } else if (planes == 0xFFFF || planes == 0xFFFF00 || planes == 0xFFFF0000) {
    uint8_t* const pair = reinterpret_cast<uint8_t*>(words) + std::countr_zero(planes) / 8;
    draw([&](uint16_t at, uint8_t v) {
      ++used;
      const uint16_t two = uint16_t(v * 0x0101u);
      std::memcpy(pair + 4 * std::size_t(at), &two, 2);
    });
  } else {
    draw([&](uint16_t at, uint8_t v) {
      ++used;
      words[at] = (words[at] & ~planes) | (v * 0x01010101u & planes);
    });
  }
  f.left -= used;
}
void vfill(uint16_t off, uint32_t count, uint8_t v);
void vcopy(uint16_t src, uint16_t dst, uint32_t count);  // read src + i, write it to dst + i

// Interrupt flag.
void disable();
void enable();

// Interrupts and far calls.
FarAddr register_routine(Routine r);  // a new far address in the program's code segment
void call_far(FarAddr a, Regs& r);    // far call to a registered routine
void chain(FarAddr a);                // call a previous handler as an interrupt (pushf + call)
FarAddr getvect(uint8_t n);           // DOS function 35h
void setvect(uint8_t n, FarAddr a);   // DOS function 25h

// BIOS video mode set (int 10h, function 00h).
void set_mode(uint8_t mode);

// DOS program exit (function 4Ch): unwinds to the program's runner. Never returns.
[[noreturn]] void dos_exit(int status);

// What unwinds the program to its runner: DOS exit, with the program's exit status, and
// the run ended from outside (window closed, time limit) at a check point.
struct ProgramExit {
  int status;
};
struct RunEnded {};

// Text on standard output.
void print(std::string_view text);
void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text on standard error (DOS handle 2): not the program's screen, so not traced.
void print_error(std::string_view text);

// Files in the current directory, opened in binary mode by their DOS name.
// Returns nullptr when the file does not exist or the name is not a plain file name.
std::FILE* fopen_data(const char* name);

// What the start-up check needs to know of a data file, found as fopen_data finds it, without
// reading it whole or waiting on it.
struct DataFileInfo {
  // What stands under that name, or why it cannot be opened.
  enum class Kind { missing, file, folder, pipe, device, no_permission, link_loop, unreadable };
  Kind kind = Kind::missing;
  bool found = false;    // something of that name is there
  bool regular = false;  // it is a file fopen_data opens (not a folder, FIFO or device)
  uint64_t size = 0;
  std::vector<uint8_t> head;  // its first bytes, at most as many as asked for
};
DataFileInfo query_data(const char* name, size_t head_bytes);

// The current directory: the folder of the program's data files, and what stands at its name
// (Kind::folder when it is there to be used).
std::string current_directory();
DataFileInfo::Kind current_directory_kind();

// Far heap: blocks at a paragraph boundary plus 4, within the memory budget.
// Returns nullptr when the budget is exhausted.
void* farmalloc(uint32_t n);
void farfree(void* p);

// The allocation operator of the program: on failure calls the installed handler, which
// must not return.
void* heap_new(size_t n);
void heap_delete(void* p);
void set_new_handler(void (*h)());

// Time of day in seconds (host time on the real clock, a fixed epoch plus machine time on
// the virtual one).
uint32_t time_of_day();

// Explicit idle wait and poll point: nothing changed, skip to the next event.
void idle();
// A read of the tick count: a check point that may skip ahead when polled in a loop.
void tick_read_point();

// Machine time in nanoseconds since power-on.
uint64_t now_ns();

// Tells the machine how to read the song clock (scene units), once per run (first pass).
void song_clock_start(std::function<int64_t()> units);

// The program's exit path has begun: ending from outside no longer unwinds it.
void exit_path_started();

// Trace of the program's structure.
void trace_scene(const char* name, bool begin);
void trace_exit(int status);

}  // namespace pc
