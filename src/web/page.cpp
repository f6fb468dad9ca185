/*
 * Carries calls from C++ to the page's script object, Module.vqPage, and brings back keys,
 * requests and flags. Times and the screen hash cross as doubles, strings and arrays as addresses
 * in the WebAssembly memory. Hooks tested before use, such as songTime and scene, are optional;
 * others, such as show and retrace, must exist before their first call.
 */
#include "web/page.h"

#include <emscripten.h>

#include <algorithm>

// clang-format off
EM_JS(void, vq_js_show, (const uint8_t* rgba, int w, int h), {
  Module.vqPage.show(rgba, w, h);
});
EM_JS(int, vq_js_take_keys, (int* out, int max), {
  return Module.vqPage.takeKeys(out, max);
});
EM_JS(int, vq_js_paused, (), {
  return Module.vqPage.paused() ? 1 : 0;
});
EM_JS(void, vq_js_open_audio, (const char* soundfont, int muted), {
  Module.vqPage.openAudio(UTF8ToString(soundfont), !!muted);
});
EM_JS(void, vq_js_midi, (double t_ns, int fn, int cx), {
  Module.vqPage.midi(t_ns, fn, cx);
});
EM_JS(void, vq_js_unmute, (double t_ns), {
  Module.vqPage.unmute(t_ns);
});
// The addresses count bytes, so >> 2 makes them HEAP32 indexes. Both lists are copied into
// JavaScript arrays, because the vectors behind them are gone once song_presets returns.
EM_JS(void, vq_js_song_presets, (int all, const int* presets, int n, const int* defaults, int m), {
  const p = presets >> 2, list = [];
  for (let i = 0; i < n; ++i) list.push([HEAP32[p + 2 * i], HEAP32[p + 2 * i + 1]]);
  const chans = Array.from(HEAP32.subarray(defaults >> 2, (defaults >> 2) + m));
  if (Module.vqPage.songPresets) Module.vqPage.songPresets(all ? null : list, chans);
});
EM_JS(void, vq_js_arrived, (double t_ns, double screen), {
  if (Module.vqPage.arrived) Module.vqPage.arrived(t_ns, screen);
});
EM_JS(void, vq_js_retrace, (double now_ns), {
  Module.vqPage.retrace(now_ns);
});
EM_JS(void, vq_js_exited, (int status, int natural), {
  Module.vqPage.exited(status, !!natural);
});
// -1 means no request, distinct from 0 for an empty one. Otherwise the result is the length in
// bytes without the closing zero, so at most 63 for a buffer of 64.
EM_JS(int, vq_js_take_request, (char* out, int max), {
  const r = Module.vqPage.takeRequest ? Module.vqPage.takeRequest() : null;
  if (r === null || r === undefined) return -1;
  return stringToUTF8(String(r), out, max);
});
EM_JS(void, vq_js_song_time, (double seconds), {
  if (Module.vqPage.songTime) Module.vqPage.songTime(seconds);
});
EM_JS(void, vq_js_scene, (const char* name, int begin), {
  if (Module.vqPage.scene) Module.vqPage.scene(UTF8ToString(name), !!begin);
});
EM_JS(void, vq_js_seeking, (const char* label), {
  if (Module.vqPage.seeking) Module.vqPage.seeking(label ? UTF8ToString(label) : null);
});
EM_JS(int, vq_js_ahead, (), {
  return Module.vqPage.ahead ? 1 : 0;
});
EM_JS(void, vq_js_ahead_done, (), {
  if (Module.vqPage.aheadDone) Module.vqPage.aheadDone();
});
EM_JS(int, vq_js_hidden, (), {
  return document.hidden ? 1 : 0;
});
// clang-format on

namespace web::page {

namespace {
std::vector<uint32_t> rgba;
}

void show(const pc::Picture& p) {
  const size_t n = size_t(p.width) * size_t(p.rows);
  rgba.resize(n);
  // A picture with fewer pixels than its size calls for is shown black instead of being read past
  // its end.
  if (p.pixels.size() < n) {
    std::fill(rgba.begin(), rgba.end(), 0xFF000000u);
  } else {
    // WebAssembly memory is little-endian, so red goes in the low byte to give the order R, G, B,
    // A: red 1, green 2, blue 3 is 0xFF030201.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = 0xFF000000u | uint32_t(p.rgb8[3 * i]) | uint32_t(p.rgb8[3 * i + 1]) << 8 |
                   uint32_t(p.rgb8[3 * i + 2]) << 16;
    for (size_t i = 0; i < n; ++i) rgba[i] = colours[p.pixels[i]];
  }
  vq_js_show(reinterpret_cast<const uint8_t*>(rgba.data()), p.width, p.rows);
}

std::vector<Key> take_keys() {
  int buf[64];
  const int n = vq_js_take_keys(buf, 64);
  std::vector<Key> keys;
  // n counts ints, two a key: n = 4 gives two keys, and the buffer holds 32 at most.
  for (int i = 0; i + 1 < n; i += 2) keys.push_back({buf[i], buf[i + 1] != 0});
  return keys;
}

bool paused() {
  return vq_js_paused() != 0;
}

void open_audio(const std::string& soundfont, bool muted) {
  vq_js_open_audio(soundfont.c_str(), muted);
}

void midi(uint64_t t_ns, uint16_t function, uint16_t cx) {
  // A double holds whole nanoseconds exactly up to 2^53, about 104 days of machine time.
  vq_js_midi(double(t_ns), function, cx);
}

void unmute(uint64_t t_ns) {
  vq_js_unmute(double(t_ns));
}

// A null song asks for every preset and reaches the script as null; a song without presets gives
// an empty list instead.
void song_presets(const host::SongPresets* song) {
  std::vector<int> presets, defaults;
  if (song) {
    for (const host::SongPresets::Preset& p : song->presets()) {
      presets.push_back(p.bank);
      presets.push_back(p.program);
    }
    defaults = song->default_channels();
  }
  vq_js_song_presets(song == nullptr, presets.data(), int(presets.size() / 2), defaults.data(),
                     int(defaults.size()));
}

void arrived(uint64_t t_ns, uint64_t screen) {
  // The hash's top bits: a double holds 53 of them.
  vq_js_arrived(double(t_ns), double(screen >> 11));
}

void retrace(uint64_t now_ns) {
  vq_js_retrace(double(now_ns));
}

void exited(int status, bool natural) {
  vq_js_exited(status, natural);
}

bool ahead() {
  return vq_js_ahead() != 0;
}

void ahead_done() {
  vq_js_ahead_done();
}

bool hidden() {
  return vq_js_hidden() != 0;
}

std::optional<std::string> take_request() {
  char buf[64];
  const int n = vq_js_take_request(buf, sizeof buf);
  if (n < 0) return std::nullopt;
  return std::string(buf, size_t(n));
}

void song_time(double seconds) {
  vq_js_song_time(seconds);
}

void scene(const std::string& name, bool begin) {
  vq_js_scene(name.c_str(), begin);
}

void seeking(const std::optional<std::string>& label) {
  // No label crosses as address 0, which the script receives as null; an empty label stays an
  // empty string.
  vq_js_seeking(label ? label->c_str() : nullptr);
}

}  // namespace web::page
