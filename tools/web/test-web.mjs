// The page in a real browser: Debian's Chromium, headless, driven by puppeteer-core, against
// a server on 127.0.0.1 that the test starts and stops. Run by `make test-web`:
//   node --test tools/web/test-web.mjs   (VQ_BUILD, VQ_WEB: the native and the web build)
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import {open, readText, runNative, runPage, wasmLoaded} from './browser.mjs';
import {pngPixels} from './pngpixels.mjs';

const BUILD = process.env.VQ_BUILD || 'build';
const WEB = process.env.VQ_WEB || 'build-web';
const SITE = process.env.VQ_SITE || 'build-site';
const tmp = mkdtempSync(join(tmpdir(), 'vq-web-'));
let b;
before(async () => (b = await open(WEB)));
after(async () => {
  await b.close();
  rmSync(tmp, {recursive: true, force: true});
});

// Both builds of the machine: with SIMD where the browser has it, the plain one otherwise.
test('the whole show on the virtual clock gives the native trace, byte for byte', async () => {
  const native = runNative(BUILD, ['--headless', '-GUS', '--trace', join(tmp, 'show.jsonl')]);
  assert.equal(native.status, 0, native.output);
  const want = readFileSync(join(tmp, 'show.jsonl'), 'utf8');
  for (const [plain, wasm] of [[false, 'velvetquarry.wasm'], [true, 'velvetquarry-plain.wasm']]) {
    const r = await runPage(b, '--headless -GUS --trace /show.jsonl', {plain});
    assert.equal(r.status, 0, r.output);
    assert.deepEqual(await wasmLoaded(r.page), [wasm]);
    assert.equal(r.output, native.output);
    const got = await readText(r.page, '/show.jsonl');
    await r.page.close();
    if (got !== want) {
      const w = want.split('\n'), g = got.split('\n');
      const i = w.findIndex((line, k) => line !== g[k]);
      assert.fail(`${wasm}: the traces part at line ${i + 1}:\n native: ${w[i]}\n page:   ${g[i]}`);
    }
  }
});

test('shots from the page have the native pixels', async () => {
  const args = ['--headless', '--shot', '33:/eye.png', '--shot', '52:/fire.png', '--picture',
                '95:/zoom.png', '--quit-after', '96'];
  const nativeArgs = args.map((a) => a.replace(/:\//, `:${tmp}/`));
  const native = runNative(BUILD, nativeArgs);
  assert.equal(native.status, 0, native.output);
  const r = await runPage(b, args.join(' '));
  assert.equal(r.status, 0, r.output);
  for (const name of ['eye.png', 'fire.png', 'zoom.png']) {
    const got = pngPixels(Buffer.from(await r.page.evaluate(
        (p) => Array.from(window.velvetquarry.readFile(p)), '/' + name)));
    const want = pngPixels(readFileSync(join(tmp, name)));
    assert.deepEqual([got.width, got.height, got.type], [want.width, want.height, want.type]);
    assert.ok(got.pixels.equals(want.pixels), `${name}: the pixels differ`);
    assert.ok(got.palette.equals(want.palette), `${name}: the palette differs`);
  }
  await r.page.close();
});

// The program's last screen stays: a picture past its end is the text screen it left, the
// cells drawn from the font as natively.
test('the text screen after the farewell and after the speed figure has the native pixels',
     async () => {
  for (const args of [['--headless', '--picture', '400:/end.png'],
                      ['--headless', '-S', '--picture', '50:/end.png']]) {
    const native = runNative(BUILD, args.map((a) => a.replace(/:\//, `:${tmp}/`)));
    assert.equal(native.status, 0, native.output);
    const r = await runPage(b, args.join(' '));
    assert.equal(r.status, 0, r.output);
    const got = pngPixels(Buffer.from(await r.page.evaluate(
        () => Array.from(window.velvetquarry.readFile('/end.png')))));
    const want = pngPixels(readFileSync(join(tmp, 'end.png')));
    assert.deepEqual([got.width, got.height], [640, 400], args.join(' '));
    assert.ok(got.pixels.equals(want.pixels), `${args.join(' ')}: the pixels differ`);
    assert.ok(got.palette.equals(want.palette), `${args.join(' ')}: the palette differs`);
    await r.page.close();
  }
});

test('a command line the program refuses: the native line and status, without a click',
     async () => {
  // Command lines past what the page's stack takes, some far past.
  const overlong = [20000, 60000].map((n) => ['--headless', ...Array(n).fill('-GUS')]);
  for (const args of [['--machine', 'pentium'], ['--quit-after'], ['--bogus'], ...overlong]) {
    const native = runNative(BUILD, args);
    const r = await runPage(b, args.join(' '));
    assert.equal(r.status, native.status, args.join(' ').slice(0, 60));
    assert.equal(r.output.trim(), native.output.trim());
    assert.equal(await r.page.$eval('#status', (e) => e.textContent),
                 `The run ended with status ${native.status}.`);
    await r.page.close();
  }
  // What the page cannot do, and outputs that would overwrite an input or each other.
  const refused = [
    ['--wav song.wav', '--wav does not apply in a browser page'],
    ['--headless -LOOP --trace /t.jsonl',
     '-LOOP with --trace does not apply in a browser page (the trace would grow without end; ' +
     'give --quit-after)'],
    ['--headless --shot 1:/same --trace /same',
     '--trace and --shot name the same file /same (give each its own)'],
    ['--headless --trace /data/VELQUARY.017', '--trace names the data file ' +
     '/data/VELQUARY.017, which the run reads (write the output elsewhere)'],
  ];
  for (const [args, line] of refused) {
    const r = await runPage(b, args);
    assert.equal(r.status, 2, args);
    assert.equal(r.output, `velvetquarry: ${line}\n`);
    await r.page.close();
  }
});

// The real clock's runs share the machine with whatever else it runs: a busy moment costs a
// paced run time it cannot make up. Such a run is tried up to three times; each failure
// is said.
async function upToThreeTimes(check) {
  const failures = [];
  for (let i = 0; i < 3; ++i) {
    try {
      return await check();
    } catch (err) {
      failures.push(err.message);
    }
  }
  assert.fail(failures.join('\n'));
}

test('on the real clock: the native speed figure', async () => {
  const native = runNative(BUILD, ['--headless', '-S']);
  const figure = (text) => Number(/Relative speed: ([\d.]+)/.exec(text)[1]);
  await upToThreeTimes(async () => {
    const r = await runPage(b, '-S', {click: true});
    await r.page.close();
    assert.equal(r.status, 0, r.output);
    const ratio = figure(r.output) / figure(native.output);
    assert.ok(Math.abs(ratio - 1) <= 0.03,
              `page ${figure(r.output)}, native ${figure(native.output)}`);
  });
});

test('on the real clock: keeps pace, draws every animation frame, plays the song in step',
     () => upToThreeTimes(async () => {
  const r = await runPage(b, '-GUS --quit-after 12', {click: true});
  assert.equal(r.status, 0, r.output);
  const frames = await r.page.evaluate(() => window.velvetquarry.frames());
  const sound = await r.page.evaluate(() => window.velvetquarry.audio());
  const lit = await r.page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) n += d[i] + d[i + 1] + d[i + 2] > 60;
    return n;
  });
  await r.page.close();

  // Machine time against the browser's clock, from the first second on.
  const c = frames.clock.slice(1);
  const pace = (c.at(-1)[0] - c[0][0]) / (c.at(-1)[1] - c[0][1]);
  assert.ok(Math.abs(pace - 1) < 0.02, `machine time ran at ${pace} of the wall clock`);
  // The newest picture at (nearly) every animation frame.
  assert.ok(frames.drawn >= 0.9 * frames.animation, JSON.stringify(frames));
  assert.ok(lit > 1000, 'the canvas shows the morph');
  // The song is heard, each event in its place, a steady lead of the machine's clock.
  assert.equal(sound.state, 'ready');
  const rep = sound.report;
  assert.ok(Math.max(...rep.rms.slice(3)) > 1e-3, `silent: ${rep.rms}`);
  // The samples of the song's 12 presets only (24 MB), not all of FluidR3's 189 (148 MB).
  assert.equal(rep.presets, 12);
  assert.ok(rep.memory < 100e6, `the synthesizer's memory: ${rep.memory} bytes`);
  assert.equal(rep.late, 0);
  assert.ok(rep.anchors <= 3, `placed afresh ${rep.anchors} times`);
  const offsets = rep.offsetMs.slice(2).filter((x) => x !== null);
  assert.ok(Math.max(...offsets) - Math.min(...offsets) < 10, `offsets ${offsets}`);
  const leads = rep.leadMs.slice(2).filter((x) => x !== null).sort((x, y) => x - y);
  const median = leads[leads.length >> 1];
  assert.ok(median > 20 && median < 150, `lead ${leads}`);
}));

test('a SoundFont that does not load: a note on the page, and the show plays on', async () => {
  const r = await runPage(b, '-GUS --soundfont missing.sf2 --quit-after 2', {click: true});
  assert.equal(r.status, 0, r.output);
  const notes = await r.page.$eval('#notes', (e) => e.textContent);
  assert.match(notes, /No music: the SoundFont missing\.sf2 could not be loaded .*silently/);
  const frames = await r.page.evaluate(() => window.velvetquarry.frames());
  assert.ok(frames.drawn > 60);
  await r.page.close();
});

test('Pause, Space, a click on the picture or on the play button, and a hidden tab hold the ' +
     'machine until they are over', async () => {
  const page = await b.browser.newPage();
  await page.goto(`${b.base}?args=${encodeURIComponent('--quit-after 4')}`);
  await page.waitForSelector('#overlay:not([hidden])');
  await page.click('#overlay');
  const pictures = async () => (await page.evaluate(() => window.velvetquarry.frames())).pictures;
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const hide = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {value: h, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await sleep(1500);
  const key = (k) => () => page.keyboard.press(k);
  const clickPicture = () => page.click('#screen');
  const clickPlay = () => page.click('#play');
  for (const [hold, release] of [[key('Pause'), key('Pause')], [key('Space'), key('KeyK')],
                                 [clickPicture, clickPicture], [clickPlay, clickPlay],
                                 [() => hide(true), () => hide(false)]]) {
    await hold();
    await sleep(200);
    const before = await pictures();
    await sleep(800);
    assert.equal(await pictures(), before, 'pictures came while paused');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Paused/);
    await release();
    await sleep(300);
    assert.ok(await pictures() > before, 'the run goes on');
  }
  assert.equal(await page.evaluate(() => window.velvetquarry.exited), 0);
  await page.close();
});

test('a browser without WebAssembly or AudioWorklet: a message on the page', async () => {
  const cases = [
    {remove: 'WebAssembly', says: /cannot run WebAssembly/, plays: false},
    {remove: 'AudioWorkletNode', says: /no AudioWorklet: the show plays without its music/,
     plays: true},
  ];
  for (const c of cases) {
    const page = await b.browser.newPage();
    await page.evaluateOnNewDocument((name) => delete window[name], c.remove);
    await page.goto(`${b.base}?args=${encodeURIComponent('--quit-after 1')}`);
    if (c.plays) {
      await page.waitForSelector('#overlay:not([hidden])');
      await page.click('#overlay');
      assert.equal(await page.evaluate(() => window.velvetquarry.exited), 0);
    }
    assert.match(await page.$eval('#notes', (e) => e.textContent), c.says, c.remove);
    await page.close();
  }
});

// --- the page as a player ---------------------------------------------------------------

// The player's geometry in the page: the picture inside the view at 4:3, and each control of
// the bar in view, clear of the picture and the topmost element at its centre (so a click
// there reaches it). The faults found, and the picture's box.
function layoutFaults(page) {
  return page.evaluate(() => {
    const W = innerWidth, H = innerHeight, faults = [];
    const box = (r) => `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`;
    const pic = document.getElementById('screen').getBoundingClientRect();
    const inView = (r) => r.left >= 0 && r.top >= 0 && r.right <= W + 0.5 && r.bottom <= H + 0.5;
    if (!inView(pic)) faults.push(`the picture ${box(pic)} is not inside ${W}x${H}`);
    if (Math.abs(pic.width * 3 - pic.height * 4) > 4) faults.push(`the picture ${box(pic)} is not 4:3`);
    const controls = [...document.querySelectorAll('#bar button, #seek')].filter((e) => e.offsetParent);
    for (const c of controls) {
      const r = c.getBoundingClientRect(), name = c.id || c.textContent.trim();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (!inView(r)) faults.push(`${name} ${box(r)} is out of view`);
      else if (!hit || !(hit === c || c.contains(hit))) faults.push(`${name} is under ${hit && (hit.id || hit.tagName)}`);
      if (r.right > pic.left && r.left < pic.right && r.bottom > pic.top && r.top < pic.bottom)
        faults.push(`${name} ${box(r)} covers the picture ${box(pic)}`);
    }
    if (controls.length < 12) faults.push(`only ${controls.length} controls`);
    return {faults, pic: [pic.width, pic.height]};
  });
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const showBar = async (page) => {
  await page.mouse.move(5, 5);
  await page.mouse.move(9, 9);
  await sleep(100);
};

// The machine takes each seek at a retrace and runs the program again unseen to its place:
// a scene's own begin, or a song time; after the end a seek plays again.
test('seeks on the real clock land where their scene or time begins, also after the end',
     async () => {
  const page = await b.browser.newPage();
  await page.goto(`${b.base}?args=${encodeURIComponent('-GUS --quit-after 97')}`);
  await page.click('#overlay');
  await page.waitForFunction(() => window.velvetquarry.songTime() >= 1, {timeout: 60000});
  const seek = (where) => page.evaluate(async (w) => {
    const v = window.velvetquarry, n = v.player().arrivals, until = performance.now() + 30000;
    v.seek(w);
    while (v.player().arrivals === n && performance.now() < until)
      await new Promise((done) => setTimeout(done, 2));
    return v.player().arrivals === n ? NaN : v.songTime();
  }, where);
  // The zoom begins at 63.405 on the default machine (its dive at 69.05).
  for (const [where, at] of [['zoom', 63.405], ['95.5', 95.5]]) {
    const got = await seek(where);
    assert.ok(got >= at && got < at + 1, `${where}: arrived at ${got}`);
  }
  assert.equal(await page.evaluate(() => window.velvetquarry.exited), 0);
  // The eye begins after the morph's end (21.001), by its own set-up's machine time.
  const got = await seek('eye');
  assert.ok(got > 21.001 && got < 22, `eye after the end: arrived at ${got}`);
  await page.close();
});

test('the layout at window sizes: the picture in view, every control clickable, playing and ' +
     'at the end', async () => {
  const page = await b.browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(`${b.base}?args=${encodeURIComponent('-GUS --quit-after 3')}`);
  await page.click('#overlay');
  const sizes = [[1920, 1080], [1024, 768], [800, 600], [1280, 1024], [640, 360], [1366, 768]];
  const check = async (when) => {
    for (const [width, height] of sizes) {
      await page.setViewport({width, height});
      await sleep(50);
      await showBar(page);
      const {faults} = await layoutFaults(page);
      assert.deepEqual(faults, [], `${width}x${height}, ${when}`);
    }
  };
  await sleep(1500);  // the program's loading lines are out
  await check('playing');
  assert.equal(await page.evaluate(() => window.velvetquarry.exited), 0);
  await check('at the end');
  assert.match(await page.$eval('#play', (e) => e.title), /Play again/);
  await page.close();
});

test('phones: tap to start, the picture fills the width held upright and the height ' +
     'sideways, every control clickable', async () => {
  for (const [width, height, fills] of [[390, 844, 0], [844, 390, 1], [360, 640, 0]]) {
    const page = await b.browser.newPage();
    await page.setViewport({width, height, isMobile: true, hasTouch: true});
    await page.goto(`${b.base}?args=${encodeURIComponent('-GUS --quit-after 20')}`);
    assert.match(await page.$eval('#start-text', (e) => e.textContent), /^Tap to start/);
    await page.tap('#overlay');
    await page.waitForFunction(() => window.velvetquarry.times().started);  // the music loaded
    await sleep(3000);  // the bar hides while the show plays; a tap brings it back
    assert.equal(await page.$eval('#player', (e) => e.classList.contains('idle')), true);
    await page.touchscreen.tap(width / 2, 5);
    await sleep(50);
    const {faults, pic} = await layoutFaults(page);
    assert.deepEqual(faults, [], `${width}x${height}`);
    assert.equal(pic[fills], [width, height][fills], `${width}x${height}: the picture is ${pic}`);
    await page.close();
  }
});

// A plain static server (Python's), on 127.0.0.1, serving `dir`: its port, and the paths
// asked for with their statuses, from its log.
async function plainServer(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                   '--directory', dir, '0'], {stdio: ['ignore', 'pipe', 'pipe']});
  const log = [];
  server.stderr.on('data', (d) => {
    for (const m of String(d).matchAll(/"GET (\S+) HTTP\/[\d.]+" (\d+)/g)) log.push([m[1], Number(m[2])]);
  });
  const port = await new Promise((done, fail) => {
    server.stdout.on('data', (d) => {
      const m = /port (\d+)/.exec(String(d));
      if (m) done(Number(m[1]));
    });
    server.on('exit', (code) => fail(new Error(`python3 -m http.server ended (${code})`)));
  });
  return {port, log, close: () => server.kill()};
}

test('the site folder from a plain static server, under a path of its own: the plain ' +
     'address plays the show with its song, every file asked for is there and used', async () => {
  const root = mkdtempSync(join(tmpdir(), 'vq-site-'));
  symlinkSync(resolve(SITE), join(root, 'show'));
  const server = await plainServer(root);
  const page = await b.browser.newPage();
  try {
    const failed = [];
    page.on('requestfailed', (r) => failed.push(r.url()));
    const base = `http://127.0.0.1:${server.port}/show/`;
    await page.goto(base);
    // What a link's preview shows, all of it there.
    const head = await page.evaluate(() => ({
      title: document.title,
      description: document.querySelector('meta[name=description]').content,
      image: new URL(document.querySelector('meta[property="og:image"]').content, location.href).href,
    }));
    assert.match(head.title, /VelvetQuarry/);
    assert.ok(head.description.length > 50);
    assert.equal((await fetch(head.image)).headers.get('content-type'), 'image/png');
    await page.waitForFunction(() => /music: .* ready/.test(document.getElementById('music').textContent));
    await page.click('#overlay');
    await page.waitForFunction(() => {
      const r = window.velvetquarry.audio().report;
      return r && Math.max(...r.rms) > 1e-3;
    }, {timeout: 30000});
    // The SoundFont was there before the song's first notes.
    assert.equal((await page.evaluate(() => window.velvetquarry.audio())).report.dropped, 0);
    assert.deepEqual(failed, []);
    // What the page links to (the font's licence) is there to follow.
    const links = await page.$$eval('a[href]', (as) => as.map((a) => a.href));
    assert.ok(links.length > 0);
    for (const l of links) assert.equal((await fetch(l)).status, 200, l);
    // The server logs a request as it answers it; its line may reach us after the answer.
    const linked = links.map((l) => new URL(l).pathname);
    const logged = () => linked.every((p) => server.log.some(([path]) => path === p));
    for (let waited = 0; !logged() && waited < 5000; waited += 50) await sleep(50);
    // Every address relative: all asked for under the site's path, and there.
    assert.deepEqual(server.log.filter(([path, code]) => !path.startsWith('/show/') || code >= 400),
                     []);
    // Only the page's own files: each one is loaded or linked, but for the other build, the
    // small SoundFont and the synthesizer's library for it, which other browsers and addresses
    // load.
    const others = ['velvetquarry-plain.js', 'velvetquarry-plain.wasm', 'libfluidsynth.js',
                    'TimGM6mb.sf2'];
    const asked = new Set(server.log.map(([path]) => path.replace(/^\/show\/$/, '/show/index.html')));
    const files = readdirSync(SITE, {withFileTypes: true});
    assert.deepEqual(files.filter((f) => !f.isFile()).map((f) => f.name), []);
    assert.deepEqual(files.map((f) => f.name)
                         .filter((n) => !others.includes(n) && !asked.has('/show/' + n)), []);
  } finally {
    await page.close();
    server.close();
    rmSync(root, {recursive: true, force: true});
  }
});

test('a SoundFont that comes late: its progress on the start screen, the click waits for it, ' +
     'no first note lost', async () => {
  const page = await b.browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', async (r) => {
    if (/\.sf[23]$/.test(r.url())) await sleep(3000);
    r.continue();
  });
  await page.goto(`${b.base}?args=${encodeURIComponent('-GUS --quit-after 4')}`);
  await page.waitForFunction(() => window.velvetquarry);
  await page.click('#overlay');
  assert.match(await page.$eval('#start-text', (e) => e.textContent), /once the music is here/);
  await page.waitForFunction(() => /music: [\d.]+ MB, ready/.test(document.getElementById('music').textContent));
  assert.equal(await page.evaluate(() => window.velvetquarry.exited), 0);
  const t = await page.evaluate(() => window.velvetquarry.times());
  assert.ok(t.music > t.click && t.started >= t.music, JSON.stringify(t));
  const a = await page.evaluate(() => window.velvetquarry.audio());
  assert.equal(a.state, 'ready');
  assert.equal(a.report.dropped, 0);
  assert.ok(Math.max(...a.report.rms) > 1e-3, `silent: ${a.report.rms}`);
  await page.close();
});

// A seek runs unseen for a while (from power-on: nothing ran ahead): the page answers
// meanwhile, and the run it arrives at is heard in step.
test('on its way a seek holds for the pause and gives way to a second seek; the song sounds ' +
     'where it arrives', async () => {
  const page = await opened('', {saveData: true});
  await page.click('#overlay');
  await page.waitForFunction(() => window.velvetquarry.songTime() >= 1, {timeout: 60000});
  const v = (f) => page.evaluate(f);
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  await v(() => window.velvetquarry.seek('surface'));
  await page.waitForFunction(() => window.velvetquarry.player().seeking, {timeout: 10000});
  await page.keyboard.press('Pause');
  await sleep(200);
  const held = await v(() => window.velvetquarry.songTime());
  await sleep(600);
  assert.equal(await v(() => window.velvetquarry.songTime()), held, 'the seek went on paused');
  assert.equal((await v(() => window.velvetquarry.player())).arrivals, 0);
  assert.ok(held < 290, `arrived while paused, at ${held}`);
  await page.keyboard.press('Pause');
  await v(() => window.velvetquarry.seek('zoom'));
  await page.waitForFunction(() => window.velvetquarry.player().arrivals > 0, {timeout: 30000});
  const at = await v(() => window.velvetquarry.songTime());
  assert.ok(at >= 63.405 && at < 64.4, `arrived at ${at}`);
  await sleep(3000);
  assert.equal((await v(() => window.velvetquarry.player())).arrivals, 1, 'the first seek arrived');
  const rep = (await v(() => window.velvetquarry.audio())).report;
  assert.ok(Math.max(...rep.rms.slice(-2)) > 1e-3, `silent after the seek: ${rep.rms}`);
  assert.equal(rep.late, 0);
  await page.close();
});

// A fresh page at `hash`, loaded as a browser that saves data (which runs nothing ahead) or
// as a tab in the background (`hidden`, until it is shown) would.
async function opened(hash, {saveData = false, hidden = false} = {}) {
  const page = await b.browser.newPage();
  await page.evaluateOnNewDocument((s, h) => {
    if (s) Object.defineProperty(navigator, 'connection', {value: {saveData: true}});
    window.vqHidden = h;
    Object.defineProperty(document, 'hidden', {get: () => window.vqHidden});
  }, saveData, hidden);
  await page.goto(`${b.base}${hash}`);
  await page.waitForFunction(() => window.velvetquarry);
  return page;
}

// Where the next start or seek, begun by `how`, arrives: machine time, the screen's hash and
// what the song set up.
async function arriveAt(page, how) {
  const n = await page.evaluate(() => window.velvetquarry.arrivedAt().length);
  await how();
  await page.waitForFunction((k) => window.velvetquarry.arrivedAt().length > k,
                             {timeout: 60000}, n);
  await page.waitForFunction(() => !window.velvetquarry.player().seeking);
  return page.evaluate(() => ({...window.velvetquarry.arrivedAt().at(-1),
                               setup: window.velvetquarry.audio().setup}));
}

// A start at `hash` that runs the program from power-on, nothing kept before it.
async function fresh(hash) {
  const page = await opened(hash, {saveData: true});
  const a = await arriveAt(page, () => page.click('#overlay'));
  assert.equal(await page.evaluate(() => window.velvetquarry.kept().takenBack), 0);
  await page.close();
  return a;
}

const seekTo = (page, where) =>
  arriveAt(page, () => page.evaluate((w) => window.velvetquarry.seek(w), where));

// A seek runs the program from power-on unseen, keeping the run at each scene's begin on the
// way and within the scenes; a later seek goes on from the last one kept before its place. Either way it arrives
// where a fresh start does: machine time, picture and the song's set-up alike.
test('a seek from a run kept on the way arrives where a fresh start does', async () => {
  const page = await opened('', {saveData: true});
  await page.click('#overlay');
  await page.waitForFunction(() => window.velvetquarry.songTime() >= 1, {timeout: 60000});
  const end = await seekTo(page, '320');
  const kept = () => page.evaluate(() => window.velvetquarry.kept());
  const runs = (await kept()).runs;
  assert.deepEqual(runs.filter(([, begins]) => begins).map(([scene]) => scene), [0, 1, 2, 3, 4, 5, 6, 7]);
  // Within each long scene too (not where a data file is open).
  for (const scene of [3, 4, 5, 6, 7])
    assert.ok(runs.some(([s, begins]) => s === scene && !begins), JSON.stringify(runs));
  assert.equal((await kept()).takenBack, 0);
  for (const [where, want] of [['95.5', await fresh('#t=95.5')], ['eye', await fresh('#eye')],
                               ['320', end]]) {
    const before = (await kept()).takenBack;
    assert.deepEqual(await seekTo(page, where), want, where);
    assert.equal((await kept()).takenBack, before + 1, `${where}: not from a kept run`);
  }
  assert.ok((await kept()).bytes <= 32 << 20);
  await page.close();
});

// While the start screen waits the page runs the show ahead, unseen and unheard, keeping runs
// on its way; not on while the tab is hidden, nor at all where the browser saves data. The
// start, a link's and any later seek go on from its runs, as a fresh start would arrive.
test('the show runs ahead of the start: not while hidden nor where data is saved; the start ' +
     'and seeks go on from it and arrive where a fresh start does', async () => {
  const state = (page) => page.evaluate(() => {
    const v = window.velvetquarry;
    return {kept: v.kept().runs.length, done: !!v.times().aheadDone, pictures: v.frames().pictures,
            output: v.output(), hash: location.hash, scene: v.player().scene};
  });
  // The song's presets reach the synthesizer from the run ahead: it plays them.
  // The eye's first 2.5 s are silent, so its song is waited for, not looked for at a time.
  const sounds = async (p) => {
    const loud = () => {
      const r = window.velvetquarry.audio().report;
      return r && Math.max(...r.rms.slice(-2)) > 1e-3;
    };
    const heard = await p.waitForFunction(loud, {timeout: 8000}).then(() => true, () => false);
    const rep = (await p.evaluate(() => window.velvetquarry.audio())).report;
    assert.equal(rep.presets, 12);
    assert.ok(heard, `silent: ${rep.rms}`);
  };
  const saving = await opened('', {saveData: true});
  const page = await opened('#t=320', {hidden: true});
  await sleep(1500);
  assert.equal((await state(saving)).kept, 0, 'ran ahead where data is saved');
  assert.ok((await state(page)).kept <= 1, 'ran on while hidden');
  await page.evaluate(() => {
    window.vqHidden = false;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForFunction(() => window.velvetquarry.times().aheadDone, {timeout: 60000});
  // Nothing of it seen or said.
  const {kept: n, ...seen} = await state(page);
  assert.deepEqual(seen, {done: true, pictures: 0, output: '', hash: '#t=320', scene: null});
  const kept = () => page.evaluate(() => window.velvetquarry.kept());
  assert.deepEqual((await kept()).runs.filter(([, begins]) => begins).map(([scene]) => scene),
                   [0, 1, 2, 3, 4, 5, 6, 7], `${n} kept`);
  assert.ok((await kept()).bytes <= 32 << 20);
  // The link's start, then seeks back and on.
  for (const [where, link] of [[null, '#t=320'], ['95.5', '#t=95.5'], ['eye', '#eye']]) {
    const want = await fresh(link);
    const before = (await kept()).takenBack;
    await page.bringToFront();
    const got = where ? await seekTo(page, where) : await arriveAt(page, () => page.click('#overlay'));
    assert.deepEqual(got, want, where || link);
    assert.equal((await kept()).takenBack, before + 1, `${where}: not from a kept run`);
  }
  await sounds(page);
  await page.close();
  // A start from the beginning is a fresh one, as where nothing ran ahead.
  const plain = await opened('');
  await plain.waitForFunction(() => window.velvetquarry.times().aheadDone, {timeout: 60000});
  for (const p of [plain, saving]) {
    await p.bringToFront();
    await p.click('#overlay');
    await p.waitForFunction(() => window.velvetquarry.songTime() >= 1, {timeout: 60000});
  }
  await sounds(plain);
  const [a, c] = [await state(plain), await state(saving)];
  assert.equal(a.output, c.output);
  assert.ok(/UltraMID/.test(a.output), a.output);
  for (const p of [plain, saving]) {
    assert.deepEqual(await p.evaluate(() => [window.velvetquarry.arrivedAt(),
                                            window.velvetquarry.player().arrivals]), [[], 0]);
    await p.close();
  }
});

// Waits for the next seek of `page` to arrive; the song time there.
async function arrival(page, before) {
  await page.waitForFunction((n) => window.velvetquarry.player().arrivals > n, {timeout: 60000},
                             before);
  return page.evaluate(() => window.velvetquarry.songTime());
}

test('links and seeks arrive where they say, the address follows, the keys seek where the ' +
     'scene does not steer by them, and the end offers the show again', async (t) => {
  const page = await b.browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(`${b.base}#zoom`);
  await page.click('#overlay');
  const arrivals = () => page.evaluate(() => window.velvetquarry.player().arrivals);
  const near = (got, want, what) =>
    assert.ok(got >= want - 0.06 && got < want + 0.5, `${what}: at ${got}, not ${want}`);
  near(await arrival(page, 0), 63.405, '#zoom');
  const js = (f) => () => page.evaluate(f);
  const key = (k) => () => page.keyboard.press(k);
  // [what, how, the song second it arrives at (from the one before; null: no seek), the
  // address's fragment then]
  const steps = [
    ['the fragment edited to #t=95', js(() => (location.hash = '#t=95')), 95, '#zoom'],
    ["seek('ifs')", js(() => window.velvetquarry.seek('ifs')), 201.104, '#ifs'],
    ['Right in the tree (it steers by it)', key('ArrowRight'), null, '#ifs'],
    ['L in the tree', key('KeyL'), (s) => s + 10, '#ifs'],
    ['seek(250.5)', js(() => window.velvetquarry.seek(250.5)), 250.5, '#dune'],
    ['Right in the relief', key('ArrowRight'), (s) => s + 5, '#dune'],
    ['J in the relief', key('KeyJ'), (s) => s - 10, '#dune'],
    ['Page Down', key('PageDown'), 290.015, '#surface'],
    ['Page Up at a scene\'s start', key('PageUp'), 245.506, '#dune'],
    ['4', key('Digit4'), 63.405, '#zoom'],
  ];
  for (const [what, how, to, hash] of steps) {
    const n = await arrivals(), t0 = Date.now();
    const from = await page.evaluate(() => window.velvetquarry.songTime());
    const want = typeof to === 'function' ? to(from) : to;
    await how();
    if (want === null) {
      await sleep(800);
      assert.equal(await arrivals(), n, `${what}: a seek`);
      assert.equal((await page.evaluate(() => window.velvetquarry.player())).seeking, null, what);
    } else {
      near(await arrival(page, n), want, what);
      t.diagnostic(`${what}: ${Date.now() - t0} ms`);
      await sleep(100);
    }
    assert.equal(await page.evaluate(() => location.hash), hash, what);
  }
  // A link to this moment, opened afresh, comes back to it.
  await showBar(page);
  await page.click('#link');
  await page.waitForFunction(() => /#t=/.test(document.getElementById('status').textContent));
  const link = /(http\S+#t=([\d.]+))$/.exec(await page.$eval('#status', (e) => e.textContent));
  assert.ok(link, 'no link said');
  const again = await b.browser.newPage();
  await again.goto(link[1]);
  await again.click('#overlay');
  near(await arrival(again, 0), Number(link[2]), link[1]);
  await again.close();
  // The end: the bar stays, with play again and the scenes.
  await page.evaluate(() => window.velvetquarry.seek(325));
  assert.equal(await page.evaluate(() => window.velvetquarry.exited), 0);
  assert.match(await page.$eval('#status', (e) => e.textContent), /^The end/);
  assert.equal(await page.$eval('#play', (e) => e.title), 'Play again (Space)');
  assert.equal(await page.evaluate(() => location.hash), '', 'a reload after the end would not start at the beginning');
  await sleep(3000);
  assert.deepEqual((await layoutFaults(page)).faults, []);
  const n = await arrivals();
  await page.click('#play');
  await arrival(page, n);
  await page.waitForFunction(() => window.velvetquarry.songTime() >= 0.5, {timeout: 30000});
  assert.equal((await page.evaluate(() => window.velvetquarry.player())).ended, false);
  await page.close();
});
