// The page around the machine: the command line from the address, the start overlay, the
// canvas, the keys, full screen and pause, the sound, and window.velvetquarry for tests.
// Loaded before the machine's own script (velvetquarry.js), which it sets up through Module.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), screen = $('screen'), overlay = $('overlay'), notes = $('notes');
  const status = $('status'), outputBox = $('output');

  // --- the command line: ?args= with the native options and switches, URL-encoded --------
  const params = new URLSearchParams(location.search);
  const args = (params.get('args') || '').split(/\s+/).filter((a) => a.length);
  const has = (name) => args.some((a) => a === name);
  const headless = has('--headless');

  // --- what the run says, and how it ends ---------------------------------------------
  let output = '';
  const print = (text) => {
    output += text + '\n';
    outputBox.textContent = output;
  };
  let settle;
  const exited = new Promise((resolve) => (settle = resolve));
  const note = (text) => {
    const p = document.createElement('p');
    p.textContent = text;
    notes.appendChild(p);
  };

  // --- the picture: the newest one at every animation frame, 4:3, no smoothing ----------
  // The canvas holds the picture pixel for pixel; the page scales it to 4:3 with
  // nearest-neighbour sampling (CSS `image-rendering: pixelated`), off the main thread.
  const sctx = screen.getContext('2d', {alpha: false});
  let latest = null, seq = 0, drawnSeq = 0;
  const frames = {animation: 0, drawn: 0, pictures: 0, stale: 0, clock: []};
  const times = {};  // page times (ms) of the click, the start, the first picture, the end
  let image = null;

  function fit() {
    const w = stage.clientWidth, h = stage.clientHeight;
    const cw = Math.min(w, Math.floor(h * 4 / 3));
    screen.style.width = cw + 'px';
    screen.style.height = Math.floor(cw * 3 / 4) + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  function draw() {
    frames.animation++;
    if (latest && seq !== drawnSeq) {
      const {ptr, w, h} = latest;
      if (!image || image.width !== w || image.height !== h) {
        image = new ImageData(w, h);
        screen.width = w;
        screen.height = h;
      }
      image.data.set(Module.HEAPU8.subarray(ptr, ptr + w * h * 4));
      sctx.putImageData(image, 0, 0);
      if (seq - drawnSeq > 1 && drawnSeq) frames.stale += seq - drawnSeq - 1;
      drawnSeq = seq;
      frames.drawn++;
    }
    requestAnimationFrame(draw);
  }

  // --- keys: set-1 bytes are the machine's business; here the USB usage of each key ------
  const usage = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52,
    Backquote: 53, Comma: 54, Period: 55, Slash: 56, CapsLock: 57, ScrollLock: 71,
    Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79,
    ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83, NumpadDivide: 84,
    NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
    NumpadDecimal: 99, IntlBackslash: 100, ControlLeft: 224, ShiftLeft: 225, AltLeft: 226,
    ControlRight: 228, ShiftRight: 229, AltRight: 230,
  };
  for (let i = 0; i < 26; ++i) usage['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) usage['Digit' + i] = 29 + i;
  usage.Digit0 = 39;
  for (let i = 1; i <= 12; ++i) usage['F' + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) usage['Numpad' + i] = 88 + i;
  usage.Numpad0 = 98;

  const keys = [];
  let keyPause = false, hiddenPause = false, running = false;
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => note('Full screen is not allowed here.'));
  }
  function onKey(e, down) {
    if (!running) return;
    // The host's keys, as natively: Alt+Enter full screen, Pause freezes the machine.
    if (e.code === 'Enter' && e.altKey) {
      if (down && !e.repeat) toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (e.code === 'Pause') {
      if (down && !e.repeat) setPause(!keyPause);
      e.preventDefault();
      return;
    }
    const u = usage[e.code];
    if (u === undefined) return;
    keys.push(u, down ? 1 : 0);
    // The show's keys are the show's while it has the focus (F1, F5, the arrows' scrolling);
    // the browser keeps its shortcuts with Ctrl or Meta.
    if (!e.ctrlKey && !e.metaKey) e.preventDefault();
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));

  function setPause(p) {
    keyPause = p;
    updatePause();
  }
  function updatePause() {
    const p = keyPause || hiddenPause;
    audio.pause(p);
    status.textContent = p ? 'Paused' + (keyPause ? ' (Pause to go on)' : '') : '';
  }
  document.addEventListener('visibilitychange', () => {
    hiddenPause = document.hidden;
    if (running) updatePause();
  });

  // --- the sound -----------------------------------------------------------------------
  const audio = new VqAudio(note);

  // --- the machine's calls into the page (page.cpp) --------------------------------------
  Module.vqPage = {
    show(ptr, w, h) {
      if (!latest) times.firstPicture = performance.now();
      latest = {ptr, w, h};
      seq++;
      frames.pictures++;
    },
    takeKeys(out, max) {
      const n = Math.min(keys.length, max) & ~1;
      for (let i = 0; i < n; ++i) Module.HEAP32[(out >> 2) + i] = keys[i];
      keys.splice(0, n);
      return n;
    },
    paused: () => keyPause || hiddenPause,
    openAudio: (soundfont, muted) => audio.open(soundfont, muted),
    midi: (t, fn, cx) => audio.midi(t, fn, cx),
    unmute: (t) => audio.unmute(t),
    retrace(now) {
      // Machine time against the browser's clock, a pair a second, for the pace.
      const c = frames.clock, wall = performance.now();
      if (!c.length || wall - c[c.length - 1][1] >= 1000) c.push([now / 1e6, wall]);
      audio.retrace(now);
    },
    exited(code, natural) {
      times.exited = performance.now();
      running = false;
      audio.end(natural);
      status.textContent = `The run ended with status ${code}.`;
      document.body.classList.add('ended');
      settle(code);
    },
  };

  Object.assign(Module, {
    arguments: args,
    noInitialRun: true,
    print,
    printErr: print,
    canvas: screen,
    onRuntimeInitialized: ready,
  });

  window.velvetquarry = {
    exited,
    readFile: (path) => Module.FS.readFile(path),
    output: () => output,
    // For tests: how the canvas kept up, and the sound's own figures.
    frames: () => JSON.parse(JSON.stringify(frames)),
    times: () => Object.assign({}, times),
    audio: () => ({state: audio.state, sampleRate: audio.ctx ? audio.ctx.sampleRate : 0,
                   clock: audio.ctx ? [audio.ctx.currentTime, performance.now()] : null,
                   report: audio.report}),
  };

  // The SoundFont the run asks for, a file beside the page.
  function soundfont() {
    const i = args.indexOf('--soundfont');
    return i >= 0 && i + 1 < args.length ? args[i + 1] : 'TimGM6mb.sf2';
  }

  function start() {
    times.started = performance.now();
    running = true;
    overlay.hidden = true;
    stage.focus();
    fit();
    requestAnimationFrame(draw);
    if (has('--fullscreen')) toggleFullscreen();
    Module.callMain(args);
  }

  function ready() {
    // A command line the program would refuse ends here, as natively, with no click.
    const bad = Module.ccall('vq_check_args', 'number', ['string'], [args.join('\n')]);
    if (bad) {
      Module.vqPage.exited(bad, true);
      return;
    }
    // Without a window nothing is drawn or heard: such a run needs no click.
    if (headless || has('--help') || has('--version')) {
      start();
      return;
    }
    overlay.hidden = false;
    overlay.addEventListener('click', async () => {
      times.click = performance.now();
      overlay.textContent = 'Starting...';
      if (audio.unlock()) await audio.prepare(soundfont());
      else note('This browser has no AudioWorklet: the show plays without its music.');
      start();
    }, {once: true});
  }

  if (typeof WebAssembly !== 'object') {
    note('This browser cannot run WebAssembly, which the show needs. ' +
         'A current Chrome, Firefox or Safari can.');
    status.textContent = 'Not started.';
    window.Module = undefined;
    return;
  }
})();
