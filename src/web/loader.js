// Loads the machine's build that this browser can run: the one with WebAssembly SIMD (and bulk
// memory) where a tiny module using both validates, the plain one otherwise. page.js has set up Module by then, or
// left it unset when the browser has no WebAssembly at all.
'use strict';

(function () {
  if (!window.Module) return;
  // A module of a memory and one function, () -> v128: memory.copy of nothing, then
  // i32.const 0, i8x16.splat, i8x16.popcnt.
  const probe = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // magic, version
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // types: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // functions: one of type 0
    0x05, 0x03, 0x01, 0x00, 0x00,                    // memory: one, of no pages
    0x0a, 0x14, 0x01, 0x12, 0x00,                    // code: one body of 18 bytes, no locals
    0x41, 0x00, 0x41, 0x00, 0x41, 0x00, 0xfc, 0x0a, 0x00, 0x00,
    0x41, 0x00, 0xfd, 0x0f, 0xfd, 0x62, 0x0b,
  ]);
  const simd = WebAssembly.validate(probe);
  const s = document.createElement('script');
  s.src = simd ? 'velvetquarry.js' : 'velvetquarry-plain.js';
  document.body.appendChild(s);
})();
