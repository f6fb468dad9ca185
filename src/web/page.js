// The page around the machine: the command line from the address, the start, the canvas,
// the keys, full screen and pause, the sound, seeks, and window.velvetquarry for tests.
// Loaded before the machine's own script (velvetquarry.js), which it sets up through Module;
// the player (player.js) draws the controls.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const player = $('player'), stage = $('stage'), screen = $('screen'), notes = $('notes');
  const status = $('status');

  // --- the command line: ?args= with the native options and switches, URL-encoded --------
  // The plain address plays the show with its song.
  const params = new URLSearchParams(location.search);
  const args = params.has('args') ?
      params.get('args').split(/\s+/).filter((a) => a.length) : ['-GUS'];
  const has = (name) => args.some((a) => a === name);
  const headless = has('--headless');
  const virtual = headless || args.join(' ').includes('--clock virtual');

  // --- what the run says, and how it ends ---------------------------------------------
  // The program's lines are on its text screen; the page keeps them for output().
  let output = '';
  const print = (text) => (output += text + '\n');
  let settle;
  const exited = new Promise((resolve) => (settle = resolve));
  const note = (text) => {
    const p = document.createElement('span');
    p.textContent = text + ' ';
    notes.appendChild(p);
    notes.title = notes.textContent;
  };
  let sayTimer = 0;
  const say = (text) => {  // a passing line on the bar
    status.textContent = text;
    clearTimeout(sayTimer);
    sayTimer = setTimeout(() => (status.textContent = statusLine()), 6000);
  };

  const ui = VqPlayer({
    begin: () => begin(),
    seek: (where) => seek(where),
    replay: () => request('replay'),
    togglePause: () => setPause(!keyPause),
    setMuted: (m) => setMuted(m),
    toggleFullscreen: () => toggleFullscreen(),
    say,
  });

  // --- the picture: the newest one at every animation frame, 4:3, no smoothing ----------
  // The canvas holds the picture pixel for pixel; the page scales it to 4:3 with
  // nearest-neighbour sampling (CSS `image-rendering: pixelated`), off the main thread.
  const sctx = screen.getContext('2d', {alpha: false});
  let latest = null, seq = 0, drawnSeq = 0;
  const frames = {animation: 0, drawn: 0, pictures: 0, stale: 0, clock: []};
  const times = {};  // page times (ms) of the click, the start, the first picture, the end
  let image = null;

  function draw() {
    // While the machine is held there is no new picture to draw.
    if (!waiting()) frames.animation++;
    // A seek runs unseen: the last picture holds until it has arrived.
    if (latest && seq !== drawnSeq && !seeking) {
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
    ui.render();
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
  const held = new Set();  // keys the machine saw go down: it sees them come up too
  let keyPause = false, hiddenPause = false, running = false, seeking = null;
  let started = false, ended = false;
  // The show runs unseen ahead of the viewer until the start (ahead); the start that follows
  // from the beginning is a fresh run, not a seek, to the player (freshStart).
  let ahead = false, freshStart = false;
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (player.requestFullscreen)
      player.requestFullscreen().catch(() => note('Full screen is not allowed here.'));
  }
  function onKey(e, down) {
    // The host's keys, as natively: Alt+Enter full screen, Pause freezes the machine.
    if (e.code === 'Enter' && e.altKey) {
      if (down && !e.repeat) toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (e.code === 'Pause') {
      if (down && !e.repeat && running) setPause(!keyPause);
      e.preventDefault();
      return;
    }
    if (!held.has(e.code) && ui.key(e, down)) return;
    if (!running) return;
    const u = usage[e.code];
    if (u === undefined) return;
    if (down) held.add(e.code);
    else if (!held.delete(e.code)) return;
    keys.push(u, down ? 1 : 0);
    // The show's keys are the show's while it has the focus (F1, F5, the arrows' scrolling);
    // the browser keeps its shortcuts with Ctrl or Meta.
    if (!e.ctrlKey && !e.metaKey) e.preventDefault();
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));

  // The machine waits in a pause, in a hidden tab, and while the synthesizer loads the
  // song's presets.
  function waiting() {
    return keyPause || hiddenPause || audio.loading;
  }
  function setPause(p) {
    if (!started) return begin();
    if (ended) return;
    keyPause = p;
    updatePause();
  }
  function updatePause() {
    const p = keyPause || hiddenPause;
    audio.pause(p);
    ui.paused(p);
    status.textContent = statusLine();
  }
  function statusLine() {
    if (ended) return ended;
    if (keyPause || hiddenPause) return 'Paused' + (keyPause ? ' (Space to go on)' : '');
    return '';
  }
  document.addEventListener('visibilitychange', () => {
    hiddenPause = document.hidden;
    if (running) updatePause();
  });

  // --- the sound -----------------------------------------------------------------------
  const audio = new VqAudio(note);
  let muted = false;
  function setMuted(m) {
    muted = m;
    audio.setMuted(m);
    ui.muted(m);
  }

  // --- seeks: the machine takes them at its next retrace ---------------------------------
  let pending = null;
  function request(r) {
    if (!started) return begin(r === 'replay' ? null : r);
    if (!running && !ended) return;
    pending = r;  // the picture holds once the machine says the seek has begun
    if (ended) {
      ended = false;
      running = true;
      document.body.classList.remove('ended');
      status.textContent = '';
    }
    if (keyPause) setPause(false);
  }
  function seek(where) {
    if (virtual) return;
    if (typeof where === 'number') where = String(Math.max(0, where));
    const m = ui.target(String(where));
    if (!Number.isFinite(m.seconds)) throw new Error(`no such scene or time: ${where}`);
    request(String(where));
  }

  // --- the machine's calls into the page (page.cpp) --------------------------------------
  let songSeconds = -1;
  const arrivedAt = [];  // machine time and the screen's hash at each arrival, for tests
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
    paused: () => waiting(),
    openAudio: (soundfont, muted) => audio.open(soundfont, muted),
    midi: (t, fn, cx) => audio.midi(t, fn, cx),
    songPresets: (presets, defaults) => audio.presets(presets, defaults),
    unmute: (t) => audio.unmute(t),
    arrived: (t, screen) => freshStart || arrivedAt.push({t, screen}),
    retrace(now) {
      // Machine time against the browser's clock, a pair a second, for the pace.
      const c = frames.clock, wall = performance.now();
      if (!c.length || wall - c[c.length - 1][1] >= 1000) c.push([now / 1e6, wall]);
      audio.retrace(now);
    },
    takeRequest() {
      const r = pending;
      pending = null;
      if (r !== null) ahead = false;
      return r;
    },
    get ahead() {
      return ahead;
    },
    aheadDone: () => (times.aheadDone = performance.now()),
    songTime(s) {
      songSeconds = s;
      if (!headless) ui.songTime(s);  // a run without a window leaves the address alone
    },
    scene: (name, begin) => ui.scene(name, !!begin),
    seeking(label) {
      if (freshStart) {
        if (label !== null && label !== undefined) audio.cut();
        else freshStart = false;
        return;
      }
      if (label !== null && label !== undefined) {
        // The sound of the old run stops here; the new one is heard from where it arrives.
        audio.cut();
        ui.seeking((seeking = ui.target(String(label))));
        return;
      }
      seeking = null;
      ui.seeking(null);
    },
    exited(code, natural) {
      times.exited = performance.now();
      running = false;
      seeking = null;
      ui.seeking(null);
      audio.end(natural);
      ended = code === 0 && natural && !virtual ? 'The end. Play again, or choose a scene.' :
                                                   `The run ended with status ${code}.`;
      status.textContent = ended;
      document.body.classList.add('ended');
      ui.ended();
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
    songTime: () => songSeconds,
    seek,
    // For tests: how the canvas kept up, the sound's own figures, the player's state.
    frames: () => JSON.parse(JSON.stringify(frames)),
    times: () => Object.assign({music: audio.fetched}, times),
    audio: () => ({state: audio.state, sampleRate: audio.ctx ? audio.ctx.sampleRate : 0,
                   clock: audio.ctx ? [audio.ctx.currentTime, performance.now()] : null,
                   report: audio.report, setup: audio.setup}),
    player: () => ui.state(),
    arrivedAt: () => arrivedAt.slice(),
    kept: () => ({runs: (Module.vqKept || []).map((k) => [k.scene, k.begins, k.seconds]),
                  bytes: Module.vqKeptBytes || 0, takenBack: Module.vqTakenBack || 0}),
  };

  // The SoundFont the run asks for (a file beside the page), or the page's own.
  function soundfont() {
    const i = args.indexOf('--soundfont');
    return i >= 0 && i + 1 < args.length ? args[i + 1] : VqAudio.DEFAULT_SOUNDFONT;
  }

  function shown() {
    times.started = performance.now();
    started = running = true;
    ui.started();
    requestAnimationFrame(draw);
    if (has('--fullscreen')) toggleFullscreen();
  }
  function start() {
    shown();
    Module.callMain(args);
  }

  // While the start screen waits (and the SoundFont comes) the show runs unseen toward its
  // end, keeping runs on its way, so that the start and any seek go on from one of them. It
  // costs about a second of work and up to 32 MB: not where the browser says it saves data,
  // nor on a device that says it has under 2 GB of memory.
  function runsAhead() {
    if (navigator.connection && navigator.connection.saveData) return false;
    if (navigator.deviceMemory !== undefined && navigator.deviceMemory < 2) return false;
    return Module.ccall('vq_runs_ahead', 'number', ['string'], [args.join('\n')]) !== 0;
  }

  // Where the address says the show starts: #zoom, #t=95.
  const moment = headless ? null : vqMoment(location.hash);
  const startAt = moment ? (moment.name || moment.seconds.toFixed(1)) : null;
  let beginning = false, isReady;
  const machineReady = new Promise((done) => (isReady = done));

  // The start: browsers let sound begin only from a user's gesture, so a click, a tap or a
  // key; the music comes first (it is fetched as the page loads) unless it failed.
  async function begin(where) {
    if (started || beginning || headless) return;
    beginning = true;
    times.click = performance.now();
    const unlocked = audio.unlock();  // within the gesture
    const song = args.some((a) => /^.gus$/i.test(a));
    const waits = song && audio.state !== 'ready' && !(audio.sf && audio.sf.why);
    ui.overlay(true, waits ? 'Starting once the music is here...' : 'Starting...');
    await machineReady;
    if (started) return;  // the command line was refused
    if (unlocked) {
      audio.setMuted(muted);
      await audio.prepare(soundfont(), song);
    } else {
      note('This browser has no AudioWorklet: the show plays without its music.');
    }
    const r = where !== undefined && where !== null ? String(where) : startAt;
    if (ahead) {
      freshStart = r === null;
      pending = r === null ? 'replay' : r;
      shown();
      return;
    }
    pending = r;
    start();
  }

  function ready() {
    // A command line the program would refuse ends here, as natively, with no click. One too
    // long for the machine's stack is refused by its length alone: whole, it would not fit.
    const bytes = new TextEncoder().encode(args.join('\n')).length + 1;
    const bad = Module.ccall('vq_overlong', 'number', ['number'], [bytes]) ||
        Module.ccall('vq_check_args', 'number', ['string'], [args.join('\n')]);
    if (bad) {
      started = true;
      ui.overlay(false);
      Module.vqPage.exited(bad, true);
      isReady();
      return;
    }
    // Without a window nothing is drawn or heard: such a run needs no click.
    if (headless || has('--help') || has('--version')) {
      ui.overlay(false);
      start();
      return;
    }
    if (runsAhead()) {
      ahead = true;
      times.ahead = performance.now();
      Module.callMain(args);
    }
    isReady();
  }

  // The user edits the fragment: the show goes there.
  window.addEventListener('hashchange', () => {
    const m = vqMoment(location.hash);
    if (m && started && !headless) request(m.name || m.seconds.toFixed(1));
  });

  if (typeof WebAssembly !== 'object') {
    note('This browser cannot run WebAssembly, which the show needs. ' +
         'A current Chrome, Firefox or Safari can.');
    status.textContent = 'Not started.';
    ui.overlay(true, 'This browser cannot run the show: it needs WebAssembly.');
    window.Module = undefined;
    return;
  }
  // The start screen, and the music fetched at once, while the machine loads and the page
  // waits for the click.
  if (!headless) {
    const verb = ui.touch ? 'Tap' : 'Click';
    const where = moment ? ` at ${moment.name ? 'the ' + ui.labelOf(moment.name) :
                                               vqClock(moment.seconds)}` : '';
    ui.overlay(true, `${verb} to start the show${where} (with sound)`);
    if (startAt) ui.startsAt(startAt);
    $('overlay').addEventListener('click', () => begin());
    audio.fetch(soundfont(), (text) => ui.music(text));
  }
})();
