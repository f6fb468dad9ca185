// The DOS-style free functions: each reaches the attached machine.
#include <cstdarg>
#include <new>
#include <stdexcept>

#include "pc/machine.h"
#include "pc/pc.h"

namespace pc {

namespace {
// Each thread runs the machine attached to it, if any.
VQ_MACHINE_THREAD_LOCAL Machine* g_machine = nullptr;

[[noreturn, gnu::noinline]] void no_machine() {
  throw std::logic_error("no machine attached");
}
// Every way into the machine takes back the bytes written past it first.
inline Machine& attached() {
  // The check comes before settle(), which needs a machine; a thread with none attached gets a
  // logic_error.
  if (!g_machine) [[unlikely]]
    no_machine();
  g_machine->settle();
  return *g_machine;
}
// The old machine settles while it is still attached, because video_fast belongs to the thread:
// bytes written under its grant must be charged to it, not to the next machine. Null detaches.
void switch_to(Machine* m) {
  if (g_machine) g_machine->settle();
  g_machine = m;
}
}  // namespace

namespace detail {
// The grant shared by the direct video writes and the machine. The board works out how many bytes
// were written from how far `left` has dropped since it was granted.
VQ_MACHINE_THREAD_LOCAL constinit VideoFast video_fast VQ_LOCAL_EXEC;

// Sends this byte the full way, then may open a new grant for the bytes after it.
void vwrite_slow(uint16_t off, uint8_t v) {
  attached().vwrite_then_grant(off, v);
}

// True if the new grant covers n bytes. No grant is given during event processing or inside an
// interrupt handler, so callers must be ready for false.
bool vwrite_grant(uint64_t n) {
  attached().grant_video_writes_now();
  return video_fast.left >= int64_t(n);
}

bool tick_read_quiet() noexcept {
  return g_machine && g_machine->poll_point_quiet();
}

// Does nothing unless the machine is the one attached to this thread, so another machine's grant
// stays intact.
void machine_gone(Machine* m) {
  if (g_machine != m) return;
  video_fast.left = 0;  // nothing may write into its planes
  g_machine = nullptr;
}
}  // namespace detail

Machine& machine() {
  return attached();
}
void attach(Machine* m) {
  switch_to(m);
}

// Remembers the machine attached before, null included, and the destructor puts it back. Nested
// Attach objects must therefore end in reverse order.
Attach::Attach(Machine& m) : previous_(g_machine) {
  switch_to(&m);
}
Attach::~Attach() {
  switch_to(previous_);
}

void out8(uint16_t port, uint8_t v) {
  machine().out8(port, v);
}
// Two byte writes, the low one first, as an index and data register pair needs: out16(0x3C4,
// 0x0F02) selects index 2 and then writes 0Fh to 3C5h.
void out16(uint16_t port, uint16_t v) {
  Machine& m = machine();
  m.out8(port, uint8_t(v & 0xFF));
  m.out8(uint16_t(port + 1), uint8_t(v >> 8));
}
uint8_t in8(uint16_t port) {
  return machine().in8(port);
}

// Real-mode addressing: B800h:0010h becomes linear B8010h.
uint8_t peekb(uint16_t seg, uint16_t off) {
  return machine().mem8((uint32_t(seg) << 4) + off);
}
void pokeb(uint16_t seg, uint16_t off, uint8_t v) {
  machine().set_mem8((uint32_t(seg) << 4) + off, v);
}
// The second offset wraps within the segment, so a word at offset FFFFh takes its high byte from
// offset 0.
uint16_t peek(uint16_t seg, uint16_t off) {
  return uint16_t(peekb(seg, off) | peekb(seg, uint16_t(off + 1)) << 8);
}
void poke(uint16_t seg, uint16_t off, uint16_t v) {
  pokeb(seg, off, uint8_t(v & 0xFF));
  pokeb(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

uint8_t vread(uint16_t off) {
  return attached().vread(off);
}

void vwrite_run(uint16_t off, const uint8_t* src, uint32_t count) {
  machine().vwrite_run(off, src, count);
}
void vwrite_strided(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t count) {
  machine().vwrite_strided(off, stride, src, count);
}
void vwrite_columns(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                    uint32_t height) {
  machine().vwrite_columns(off, stride, src, width, height);
}
void vwrite_planes(uint16_t off, uint16_t stride, const uint32_t* src, uint32_t width,
                   uint32_t height, const uint8_t* masks, int passes) {
  machine().vwrite_planes(off, stride, src, width, height, masks, passes);
}
void detail::vwrite_rows_slow(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                              uint32_t height) {
  machine().vwrite_rows_then_grant(off, stride, src, width, height);
}
// The machine's vfill takes the value before the count, the reverse of the order here.
void vfill(uint16_t off, uint32_t count, uint8_t v) {
  machine().vfill(off, v, count);
}
void vcopy(uint16_t src, uint16_t dst, uint32_t count) {
  machine().vcopy(src, dst, count);
}

void disable() {
  machine().cli();
}
// Interrupts already raised can be delivered inside this call, so their handlers may have run by
// the time it returns.
void enable() {
  machine().sti();
}

FarAddr register_routine(Routine r) {
  return machine().register_routine(std::move(r));
}
// The routine works on the caller's registers, which is how results come back. An address with no
// routine registered raises a MachineFault.
void call_far(FarAddr a, Regs& r) {
  machine().call_far(a, r);
}
// Starts from fresh registers and discards what the routine leaves in them.
void chain(FarAddr a) {
  Regs r;
  machine().call_far(a, r);
}
// DOS function 35h: the vector number goes in AL and the address comes back in ES:BX.
FarAddr getvect(uint8_t n) {
  Regs r;
  r.ax = uint16_t(0x3500 | n);
  machine().interrupt(0x21, r);
  return FarAddr{r.es, r.bx};
}
// DOS function 25h, with the new address in DS:DX.
void setvect(uint8_t n, FarAddr a) {
  Regs r;
  r.ax = uint16_t(0x2500 | n);
  r.ds = a.seg;
  r.dx = a.off;
  machine().interrupt(0x21, r);
}

void set_mode(uint8_t mode) {
  Regs r;
  r.ax = mode;
  machine().interrupt(0x10, r);
}

void dos_exit(int status) {
  Regs r;
  // Only the low byte of the status fits in AL, so 256 reaches DOS as 0.
  r.ax = uint16_t(0x4C00 | (status & 0xFF));
  machine().interrupt(0x21, r);
  throw ProgramExit{status};  // not reached: DOS does not return
}

void print(std::string_view text) {
  machine().dos().print(text);
}
void printf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // Returns the full length even when the text was cut to fit. For 2000 characters, 1023 are
  // printed, the last byte of buf being the terminator.
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n > 0)
    machine().dos().print(
        std::string_view(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1));
}

void print_error(std::string_view text) {
  machine().dos().print_error(text);
}

std::string current_directory() {
  return machine().dos().data_dir();
}
DataFileInfo::Kind current_directory_kind() {
  return machine().dos().data_dir_kind();
}
std::FILE* fopen_data(const char* name) {
  return machine().dos().open_data(name);
}
DataFileInfo query_data(const char* name, size_t head_bytes) {
  return machine().dos().query_data(name, head_bytes);
}

void* farmalloc(uint32_t n) {
  return machine().heap().alloc(n);
}
void farfree(void* p) {
  if (p) machine().heap().free(p);
}

// Retries after each call of the handler, so a handler must free memory, throw or leave; one that
// just returns makes this loop forever. A size of 0 asks for one byte.
void* heap_new(size_t n) {
  Machine& m = machine();
  for (;;) {
    // Objects of any type go here, so the block is aligned as operator new's would be.
    if (void* p = m.heap().alloc(n ? n : 1, 0)) return p;
    if (!m.new_handler) throw std::bad_alloc();
    m.new_handler();
  }
}
void heap_delete(void* p) {
  if (p) machine().heap().free(p);
}
void set_new_handler(void (*h)()) {
  machine().new_handler = h;
}

uint32_t time_of_day() {
  return machine().time_of_day();
}
void idle() {
  machine().idle();
}
// If nothing has happened since the last poll, this moves time on to the next event or display
// status change, so a loop that waits on the clock makes progress.
void tick_read_point() {
  machine().poll_point();
}
uint64_t now_ns() {
  return machine().now_ns();
}

void song_clock_start(std::function<int64_t()> units) {
  machine().song_clock_start(std::move(units));
}

void exit_path_started() {
  machine().exit_path_started();
}

// The trace is written before the callback runs, so whatever on_scene does comes after the scene's
// own entry.
void trace_scene(const char* name, bool begin) {
  Machine& m = machine();
  m.trace().scene(m.stamp(), name, begin);
  if (m.on_scene) m.on_scene(name, begin);
}

void trace_exit(int status) {
  Machine& m = machine();
  m.trace().exit(m.stamp(), status);
}

}  // namespace pc
