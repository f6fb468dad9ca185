// The page as a player: the layout, the control bar (play, seek bar with the scenes, scene
// before and next, time, sound, link, keys, full screen), the player's keys, the address
// fragment (#zoom, #t=95) and the start and end screens. It knows nothing of the machine:
// page.js tells it what the machine says and gets its wishes through `ctl`.
'use strict';

// The scenes by their trace names, with the names the page shows and where each begins on
// the song clock (seconds) on the default machine; other machines differ a little.
const VQ_SCENES = [
  {name: 'morph', label: 'morph', begin: 0},
  {name: 'eye', label: 'eye', begin: 21.026},
  {name: 'flamscrl', label: 'scroller', begin: 47.769},
  {name: 'zoom', label: 'zoom', begin: 63.405},
  {name: 'voxel', label: 'landscape', begin: 120.977},
  {name: 'ifs', label: 'tree', begin: 201.104},
  {name: 'dune', label: 'relief', begin: 245.506},
  {name: 'surface', label: 'glide', begin: 290.015},
];
const VQ_SHOW_END = 326.227;
// The scenes that steer by the arrows: there Left and Right are theirs, not a seek.
const VQ_ARROW_SCENES = new Set(['eye', 'voxel', 'ifs', 'surface']);

// "1:05" from seconds.
function vqClock(s) {
  s = Math.max(0, Math.floor(s));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// A moment from an address fragment: '#zoom' or '#tree' (a scene), '#t=95', '#t=1:35' or
// '#t=npt:95.5' (song seconds, as media fragments write them). null when it names none.
function vqMoment(hash) {
  let h;
  try {
    h = decodeURIComponent(String(hash).replace(/^#/, ''));
  } catch {
    return null;
  }
  const t = /^t=(?:npt:)?((?:\d+:){0,2}\d+(?:\.\d*)?)(?:,.*)?$/.exec(h);
  if (t) {
    const s = t[1].split(':').reduce((acc, part) => acc * 60 + Number(part), 0);
    return {seconds: Math.min(s, VQ_SHOW_END)};
  }
  const scene = VQ_SCENES.find((c) => c.name === h || c.label === h);
  return scene ? {name: scene.name} : null;
}

function VqPlayer(ctl) {
  const $ = (id) => document.getElementById(id);
  const player = $('player'), stage = $('stage'), screen = $('screen'), bar = $('bar');
  const overlay = $('overlay'), hold = $('hold'), help = $('help'), seekEl = $('seek');
  const played = $('played'), marks = $('marks'), tip = $('tip'), chapters = $('chapters');
  const timeEl = $('time'), sceneName = $('scene-name'), startText = $('start-text');
  const music = $('music');
  const touch = matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window;

  const st = {
    started: false, ended: false, paused: false, muted: false,
    song: -1,           // the song clock, seconds (-1 before it starts)
    scene: null,        // the scene running (between its begin and end events)
    seeking: null,      // where a seek goes: {seconds, label}, until it arrives
    chapter: null,      // the chapter the address follows
    arrivals: 0,        // seeks that have arrived
    from: 0,            // where the show will start, before it has
  };

  // --- icons (drawn here: no font or image to load) -------------------------------------
  const svg = (d) => `<svg viewBox="0 0 24 24" aria-hidden="true"><path d="${d}"/></svg>`;
  const icons = {
    play: svg('M7 4l13 8-13 8z'),
    pause: svg('M6 4h4v16H6zM14 4h4v16h-4z'),
    replay: svg('M12 4V1L7 6l5 5V7a6 6 0 1 1-6 6H4a8 8 0 1 0 8-9z'),
    prev: svg('M6 5h2v14H6zM20 5v14L9 12z'),
    next: svg('M16 5h2v14h-2zM4 5l11 7-11 7z'),
    sound: svg('M4 9h4l5-4v14l-5-4H4zM16 8a5 5 0 0 1 0 8M18.5 5.5a9 9 0 0 1 0 13'),
    muted: svg('M4 9h4l5-4v14l-5-4H4zM16 9l6 6M22 9l-6 6'),
    link: svg('M10 14a4 4 0 0 0 6 0l3-3a4 4 0 0 0-6-6l-1 1M14 10a4 4 0 0 0-6 0l-3 3a4 4 0 0 0 6 6l1-1'),
    full: svg('M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5'),
    unfull: svg('M9 4v5H4M20 9h-5V4M15 20v-5h5M4 15h5v5'),
  };
  const setIcon = (id, name, label) => {
    const b = $(id);
    b.innerHTML = icons[name];
    if (label) b.setAttribute('aria-label', label), (b.title = label);
  };
  setIcon('prev', 'prev');
  setIcon('next', 'next');
  setIcon('link', 'link');
  setIcon('full', 'full');
  player.classList.toggle('touch', touch);

  // --- the chapters: marks on the seek bar and a named button each -----------------------
  function buildChapters() {
    marks.textContent = '';
    chapters.textContent = '';
    VQ_SCENES.forEach((c, i) => {
      const m = document.createElement('div');
      m.className = 'mark';
      m.style.left = (100 * c.begin / VQ_SHOW_END) + '%';
      marks.appendChild(m);
      const name = document.createElement('span');
      name.className = 'mark-name';
      name.textContent = c.label;
      name.style.left = m.style.left;
      marks.appendChild(name);
      const b = document.createElement('button');
      b.type = 'button';
      b.id = 'chapter-' + c.name;
      b.dataset.scene = c.name;
      b.innerHTML = `<span class="n">${i + 1}</span> ${c.label} <span class="t">${vqClock(c.begin)}</span>`;
      b.title = `${c.label} at ${vqClock(c.begin)} (${i + 1})`;
      b.addEventListener('click', () => ctl.seek(c.name));
      chapters.appendChild(b);
    });
  }
  buildChapters();

  const chapterAt = (s) => {
    let found = VQ_SCENES[0];
    for (const c of VQ_SCENES) if (s >= c.begin - 1e-6) found = c;
    return found;
  };
  const sceneOf = (name) => VQ_SCENES.find((c) => c.name === name);
  const labelOf = (name) => (sceneOf(name) || {label: name}).label;

  // Where a seek by `step` scenes from now lands (the one before when near a scene's
  // begin, as a video player's "previous").
  function chapterStep(step) {
    const now = st.seeking ? st.seeking.seconds : Math.max(0, st.song);
    let i = VQ_SCENES.indexOf(chapterAt(now));
    if (step < 0 && now - VQ_SCENES[i].begin > 3) i++;
    i = Math.min(VQ_SCENES.length - 1, Math.max(0, i + step));
    return VQ_SCENES[i].name;
  }
  // What a request string means: its song seconds and the words for the picture's hold.
  function target(request) {
    const c = sceneOf(request);
    if (c) return {seconds: c.begin, label: `to the ${c.label}...`};
    if (request === 'replay') return {seconds: 0, label: 'from the start...'};
    const s = Number(request);
    return {seconds: s, label: `to ${vqClock(s)}...`};
  }

  // --- the layout: the picture at 4:3 and the bar, beside or under it, never overlapping ----
  // Sized again on every change of the window, the bar or full screen.
  const SIDE_MIN = 230, SIDE_MAX = 360;
  function layout() {
    const W = player.clientWidth, H = player.clientHeight;
    const side = W - Math.floor(H * 4 / 3) >= SIDE_MIN;
    player.classList.toggle('side', side);
    let pw;
    if (side) {
      pw = Math.floor(H * 4 / 3);
      bar.style.width = Math.min(SIDE_MAX, W - pw) + 'px';
    } else {
      bar.style.width = '';
      pw = Math.min(W, Math.floor((H - bar.offsetHeight) * 4 / 3));
    }
    pw = Math.max(pw, 40);
    const ph = Math.floor(pw * 3 / 4);
    stage.style.width = pw + 'px';
    stage.style.height = ph + 'px';
    nameMarks();
  }
  // The scenes' names on the seek bar, where the bar is long enough for all of them (the
  // list of scenes names them anyway).
  function nameMarks() {
    const w = seekEl.clientWidth, names = marks.querySelectorAll('.mark-name');
    const fits = VQ_SCENES.every((c, i) => {
      const end = i + 1 < VQ_SCENES.length ? VQ_SCENES[i + 1].begin : VQ_SHOW_END;
      return names[i].offsetWidth + 4 <= (end - c.begin) / VQ_SHOW_END * w;
    });
    if (fits !== seekEl.classList.contains('named')) {
      seekEl.classList.toggle('named', fits);
      if (!side()) layout();
    }
    for (const n of names) n.style.visibility = fits ? '' : 'hidden';
  }
  const side = () => player.classList.contains('side');
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  document.addEventListener('fullscreenchange', () => {
    setIcon('full', document.fullscreenElement ? 'unfull' : 'full',
            document.fullscreenElement ? 'Leave full screen (F)' : 'Full screen (F)');
    layout();
  });
  new ResizeObserver(layout).observe(player);
  new ResizeObserver(() => !player.classList.contains('side') && layout()).observe(bar);

  // --- showing and hiding the bar: hidden while the show plays, back on a move or a tap ---
  const IDLE_MS = 2500;
  let lastActive = performance.now();
  const setIdle = (idle) => player.classList.toggle('idle', idle);
  function poke() {
    lastActive = performance.now();
    setIdle(false);
  }
  document.addEventListener('pointermove', (e) => e.pointerType === 'mouse' && poke());
  let tapHid = false;
  document.addEventListener('pointerdown', (e) => {
    tapHid = false;
    if (e.pointerType !== 'mouse' && player.classList.contains('idle')) tapHid = true;
    poke();
  }, true);
  function idleTick() {
    const playing = st.started && !st.ended && !st.paused && !st.seeking && help.hidden;
    const busy = bar.matches(':hover') || bar.contains(document.activeElement);
    if (playing && !busy && performance.now() - lastActive > IDLE_MS) setIdle(true);
    else if (!playing) setIdle(false);
  }

  // A click on the picture pauses or plays; a tap shows the bar (and a tap on a shown bar's
  // picture hides it again).
  stage.addEventListener('click', (e) => {
    if (!st.started || e.target !== screen && e.target !== hold) return;
    if (touch) {
      if (!tapHid) setIdle(true);
    } else {
      ctl.togglePause();
    }
  });

  // --- the controls --------------------------------------------------------------------
  const on = (id, f) => $(id).addEventListener('click', f);
  on('play', () => (st.ended ? ctl.replay() : st.started ? ctl.togglePause() : ctl.begin()));
  on('prev', () => ctl.seek(chapterStep(-1)));
  on('next', () => ctl.seek(chapterStep(+1)));
  on('mute', () => ctl.setMuted(!st.muted));
  on('link', copyLink);
  on('keys', () => showHelp(help.hidden));
  on('help-close', () => showHelp(false));
  on('full', () => ctl.toggleFullscreen());
  if (!document.fullscreenEnabled) $('full').hidden = true;
  // A mouse click leaves the focus where it was, so that Space stays the player's.
  bar.addEventListener('mousedown', (e) => e.target.closest('button') && e.preventDefault());

  function showHelp(show) {
    help.hidden = !show;
    if (!show) stage.focus();
  }

  // The seek bar: a press or a drag shows where it goes, the release seeks.
  const seekAt = (e) => {
    const r = seekEl.getBoundingClientRect();
    return Math.max(0, Math.min(1, (e.clientX - r.left) / r.width)) * VQ_SHOW_END;
  };
  let dragging = false;
  seekEl.addEventListener('pointerdown', (e) => {
    dragging = true;
    seekEl.setPointerCapture(e.pointerId);
    showTip(seekAt(e), e);
    e.preventDefault();
  });
  seekEl.addEventListener('pointermove', (e) => showTip(seekAt(e), e));
  seekEl.addEventListener('pointerup', (e) => {
    if (!dragging) return;
    dragging = false;
    tip.hidden = true;
    ctl.seek(seekAt(e).toFixed(1));
  });
  seekEl.addEventListener('pointerleave', () => !dragging && (tip.hidden = true));
  function showTip(s, e) {
    const r = seekEl.getBoundingClientRect();
    tip.hidden = false;
    tip.textContent = `${chapterAt(s).label} ${vqClock(s)}`;
    const x = Math.max(0, Math.min(r.width - tip.offsetWidth, e.clientX - r.left - tip.offsetWidth / 2));
    tip.style.left = x + 'px';
    if (dragging) played.style.width = (100 * s / VQ_SHOW_END) + '%';
  }

  // --- a link to this moment -------------------------------------------------------------
  function linkHere() {
    const s = st.seeking ? st.seeking.seconds : Math.max(0, st.song);
    return location.origin + location.pathname + location.search + '#t=' + s.toFixed(1);
  }
  async function copyLink() {
    const url = linkHere();
    let copied = false;
    try {
      // A browser may ask the user first, or never answer: then the link is shown.
      await Promise.race([navigator.clipboard.writeText(url),
                          new Promise((_, no) => setTimeout(no, 1000))]);
      copied = true;
    } catch {
      const area = document.createElement('textarea');
      area.value = url;
      document.body.appendChild(area);
      area.select();
      try {
        copied = document.execCommand('copy');
      } catch {}
      area.remove();
    }
    ctl.say(copied ? `Link copied: ${url}` : `A link to this moment: ${url}`);
  }

  // --- the player's keys, as a video player's; the ones the show reads stay the show's ----
  // Returns whether the key is the player's (then the emulated keyboard never sees it).
  function key(e, down) {
    if (e.ctrlKey || e.metaKey || e.altKey) return false;
    const scene = st.scene || chapterAt(Math.max(0, st.song)).name;
    const arrowsStay = st.started && !st.ended && VQ_ARROW_SCENES.has(scene);
    const seekBy = (ds) => {
      const now = st.seeking ? st.seeking.seconds : Math.max(0, st.song);
      ctl.seek(Math.max(0, Math.min(VQ_SHOW_END - 0.5, now + ds)).toFixed(1));
    };
    const actions = {
      Space: () => (st.ended ? ctl.replay() : st.started ? ctl.togglePause() : ctl.begin()),
      KeyK: () => (st.started ? ctl.togglePause() : ctl.begin()),
      ArrowLeft: arrowsStay ? null : () => seekBy(-5),
      ArrowRight: arrowsStay ? null : () => seekBy(5),
      KeyJ: () => seekBy(-10),
      KeyL: () => seekBy(10),
      PageUp: () => ctl.seek(chapterStep(-1)),
      PageDown: () => ctl.seek(chapterStep(+1)),
      Home: () => ctl.seek(VQ_SCENES[0].name),
      KeyF: () => ctl.toggleFullscreen(),
      KeyM: () => ctl.setMuted(!st.muted),
      Slash: () => e.shiftKey && showHelp(help.hidden),
      Escape: help.hidden ? null : () => showHelp(false),
    };
    for (let i = 1; i <= VQ_SCENES.length; ++i)
      actions['Digit' + i] = () => ctl.seek(VQ_SCENES[i - 1].name);
    if (e.key === '?') actions[e.code] = () => showHelp(help.hidden);
    const act = actions[e.code];
    if (!act) return false;
    if (e.code === 'Slash' && !e.shiftKey && e.key !== '?') return false;
    e.preventDefault();
    if (down && !e.repeat) {
      poke();
      act();
    }
    return true;
  }

  // --- what the machine says, shown -------------------------------------------------------
  function render() {
    const s = st.seeking ? st.seeking.seconds : st.started ? Math.max(0, st.song) : st.from;
    if (!dragging) played.style.width = (100 * Math.min(s, VQ_SHOW_END) / VQ_SHOW_END) + '%';
    timeEl.textContent = `${vqClock(s)} / ${vqClock(VQ_SHOW_END)}`;
    seekEl.setAttribute('aria-valuenow', s.toFixed(1));
    const c = chapterAt(s);
    sceneName.textContent = (st.started && !st.ended) || st.seeking ? c.label : '';
    for (const b of chapters.children)
      b.classList.toggle('now', st.started && !st.ended && b.dataset.scene === c.name);
    const playIcon = st.ended ? 'replay' : st.started && !st.paused ? 'pause' : 'play';
    if (render.playIcon !== playIcon) {
      render.playIcon = playIcon;
      setIcon('play', playIcon, {replay: 'Play again (Space)', pause: 'Pause (Space)',
                                 play: 'Play (Space)'}[playIcon]);
      // After the end the show offers itself again, in words.
      $('play').classList.toggle('wide', st.ended);
      if (st.ended) $('play').insertAdjacentText('beforeend', 'Play again');
    }
    const muteIcon = st.muted ? 'muted' : 'sound';
    if (render.muteIcon !== muteIcon) {
      render.muteIcon = muteIcon;
      setIcon('mute', muteIcon, st.muted ? 'Sound on (M)' : 'Sound off (M)');
    }
    // The address follows the chapter being watched.
    if (st.started && !st.ended && !st.seeking && st.song >= 0 && st.chapter !== c.name) {
      st.chapter = c.name;
      history.replaceState(history.state, '', location.pathname + location.search + '#' + c.name);
    }
    idleTick();
  }

  render();
  layout();
  return {
    touch,
    key,
    render,
    layout,
    target,
    linkHere,
    labelOf,
    // Before the start: where the address says the show starts (a request string).
    startsAt(request) {
      st.from = target(request).seconds;
      render();
    },
    overlay(show, text) {
      overlay.hidden = !show;
      if (text) startText.textContent = text;
    },
    music(text) {
      music.textContent = text;
    },
    started() {
      st.started = true;
      st.ended = false;
      overlay.hidden = true;
      stage.focus();
      poke();
    },
    songTime(s) {
      st.song = s;
    },
    scene(name, begin) {
      if (begin) st.scene = name;
      else if (st.scene === name) st.scene = null;
    },
    // A seek on its way (`where` from target()) or, with null, arrived.
    seeking(where) {
      if (st.seeking && !where) st.arrivals++;
      st.seeking = where;
      st.scene = null;
      st.chapter = null;
      player.classList.toggle('seeking', !!where);
      hold.hidden = !where;
      hold.textContent = where ? where.label : '';
      if (where) st.ended = false;
    },
    paused(p) {
      st.paused = p;
    },
    muted(m) {
      st.muted = m;
    },
    ended() {
      st.ended = true;
      st.scene = null;
      // A reload after the end starts the show from its beginning, not at the glide.
      st.chapter = null;
      history.replaceState(history.state, '', location.pathname + location.search);
      poke();
    },
    state: () => Object.assign({}, st),
  };
}
