// The page in a real browser: Debian's Chromium, headless, driven by puppeteer-core, against
// a server on 127.0.0.1 that the test starts and stops. Run by `make test-web`:
//   node --test tools/web/test-web.mjs   (VQ_BUILD, VQ_WEB: the native and the web build)
import assert from 'node:assert/strict';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {open, readText, runNative, runPage, wasmLoaded} from './browser.mjs';
import {pngPixels} from './pngpixels.mjs';

const BUILD = process.env.VQ_BUILD || 'build';
const WEB = process.env.VQ_WEB || 'build-web';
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

test('a command line the program refuses: the native line and status, without a click',
     async () => {
  for (const args of [['--machine', 'pentium'], ['--quit-after'], ['--bogus']]) {
    const native = runNative(BUILD, args);
    const r = await runPage(b, args.join(' '));
    assert.equal(r.status, native.status, args.join(' '));
    assert.equal(r.output.trim(), native.output.trim());
    assert.equal(await r.page.$eval('#status', (e) => e.textContent),
                 `The run ended with status ${native.status}.`);
    await r.page.close();
  }
  const r = await runPage(b, '--wav song.wav');
  assert.equal(r.status, 2);
  assert.equal(r.output, 'velvetquarry: --wav does not apply in a browser page\n');
  await r.page.close();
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

test('Pause, and a hidden tab, hold the machine until they are over', async () => {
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
  for (const [hold, release] of [[() => page.keyboard.press('Pause'), () => page.keyboard.press('Pause')],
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
