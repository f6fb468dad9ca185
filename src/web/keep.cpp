#include "web/keep.h"

#include <emscripten.h>
#include <unistd.h>

#include <cstdint>

// clang-format off
// Module.vqKept: the kept runs, {scene, begins, seconds, parts, end, sp, data}. A kept
// run is its memory up to the heap's end, the stack pointer and where ASYNCIFY unwound its
// stack to; the copy is made once the stack is in the memory (after the first await).
EM_JS(int, vq_js_keeps, (double seconds, double most), {
  Module.vqKeptMost = most;
  Module.vqKeptBytes = Module.vqKeptBytes || 0;
  // Each place is kept at its own song time. A file open would live on outside the memory.
  return !(Module.vqKept || []).some((k) => k.seconds === seconds) &&
         !FS.streams.some((s, fd) => s && fd > 2);
});
EM_ASYNC_JS(int, vq_js_keep, (int scene, int begins, double seconds, uint32_t top), {
  await null;
  // In parts, each shared with the run kept last where it is the same: most of the memory
  // (the data, the program's tables) does not change from scene to scene.
  const kept = Module.vqKept || (Module.vqKept = []);
  let last = null;
  for (const k of kept)
    if (k.seconds < seconds && (!last || k.seconds > last.seconds)) last = k;
  // The unwound stack's own block may lie past `top`: the heap can grow for it after the call.
  const PART = 65536, words = new Int32Array(HEAPU8.buffer);
  const end = Math.min(HEAPU8.length, Math.max((top + 7) & ~7, HEAP32[(Asyncify.currData >> 2) + 1]));
  const parts = [];
  let fresh = 0;
  for (let at = 0; at < end; at += PART) {
    const n = Math.min(PART, end - at), old = last && last.parts[parts.length];
    let same = old && old.length === n;
    if (same) {
      const w = new Int32Array(old.buffer, old.byteOffset, n >> 2);
      for (let i = 0, j = at >> 2; i < w.length; ++i, ++j)
        if (w[i] !== words[j]) {
          same = false;
          break;
        }
    }
    parts.push(same ? old : HEAPU8.slice(at, at + n));
    if (!same) fresh += n;
  }
  if (Module.vqKeptBytes + fresh > Module.vqKeptMost) {
    Module.vqKeptFull = true;
    return 0;
  }
  Module.vqKeptBytes += fresh;
  kept.push({scene, begins: !!begins, seconds, parts, end, sp: stackSave(), data: Asyncify.currData});
  return 0;
});
// The latest run kept before a scene's begin (scene >= 0) or a song time, or null.
EM_JS(int, vq_js_kept_before, (int scene, double seconds), {
  let k = null;
  for (const c of Module.vqKept || [])
    if ((scene < 0 ? c.seconds < seconds : c.begins ? c.scene <= scene : c.scene < scene) &&
        (!k || c.seconds > k.seconds))
      k = c;
  Module.vqTakeBack = k;
  return k !== null;
});
EM_ASYNC_JS(int, vq_js_take_back, (int scene, double seconds, uint32_t top), {
  await null;
  const k = Module.vqTakeBack;
  Module.vqTakenTo = [scene, seconds];
  Module.vqTakenBack = (Module.vqTakenBack || 0) + 1;
  for (const s of FS.streams)
    if (s && s.fd > 2) FS.close(s);
  for (let i = 0; i < k.parts.length; ++i) HEAPU8.set(k.parts[i], i * 65536);
  HEAPU8.fill(0, k.end, Math.max(top, k.end));
  stackRestore(k.sp);
  // The rewind goes into the kept stack instead, where vq_js_keep returns 1.
  Asyncify.currData = k.data;
  return 1;
});
EM_JS(double, vq_js_taken_to, (int* scene), {
  HEAP32[scene >> 2] = Module.vqTakenTo[0];
  return Module.vqTakenTo[1];
});
EM_JS(int, vq_js_kept_full, (), {
  return Module.vqKeptFull ? 1 : 0;
});
// clang-format on

namespace web::kept {

namespace {
// What the kept runs may hold at most, for a phone's sake; beyond it a seek runs from power-on.
constexpr double kMostBytes = 32 << 20;

uint32_t heap_end() {
  return uint32_t(reinterpret_cast<uintptr_t>(sbrk(0)));
}
}  // namespace

std::optional<host::ShowPlace> keep(const host::KeptAt& at) {
  if (!vq_js_keeps(at.seconds, kMostBytes) ||
      !vq_js_keep(at.scene, at.begins, at.seconds, heap_end()))
    return std::nullopt;
  host::ShowPlace to;
  to.seconds = vq_js_taken_to(&to.scene);
  return to;
}

void take_back(const host::ShowPlace& to) {
  if (vq_js_kept_before(to.scene, to.seconds)) vq_js_take_back(to.scene, to.seconds, heap_end());
}

bool full() {
  return vq_js_kept_full() != 0;
}

}  // namespace web::kept
