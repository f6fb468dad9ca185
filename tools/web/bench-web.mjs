// The page's goals, measured in one run (`make bench-web`; figures, never pass or fail):
//   - the whole show on the virtual clock in the browser against real time and against the
//     native headless run, scene by scene, measured one after the other; the plain build's
//     whole show too, and the size of both builds;
//   - the page's size without the SoundFont, gzipped;
//   - the first picture after the start click, from a server on 127.0.0.1;
//   - the run ahead of the start: how long it takes after the page's load, the longest task it
//     holds the page for, and the first picture after a click once it is done;
//   - seeks on the real clock, from the request to the arrival: a page's first (in a page that
//     ran nothing ahead, as a browser that saves data, and once the run ahead is done), and
//     then to each scene in turn, each from the run kept last before it;
//   - the audio clock against machine time over the whole show on the real clock
//     (VQ_BENCH_AUDIO=0 leaves this one out: it lasts as long as the show).
// VQ_BENCH_HEADLESS=0 leaves out the headless runs and the sizes.

import {statSync} from 'node:fs';
import {join} from 'node:path';
import {gzipSize, open, runNative, runPage} from './browser.mjs';

const BUILD = process.env.VQ_BUILD || 'build';
const WEB = process.env.VQ_WEB || 'build-web';
const line = (what, value) => console.log(`${what.padEnd(58)} ${value}`);

// The show's scenes in order, by the names --quit-after takes; null: the whole show.
const SCENES = [['morph (and the start)', 'morph'], ['eye', 'eye'], ['scroller', 'flamscrl'],
                ['zoom', 'zoom'], ['landscape', 'voxel'], ['tree', 'ifs'], ['relief', 'dune'],
                ['glide (and the end)', null]];
// The best of a few runs: the cores are shared, and what others run only ever adds time.
const best = (xs) => Math.min(...xs);

// Seconds of a headless run up to the end of `scene` (null: the whole show). Natively the
// process's own start and end (a --version run) are taken off; in the page, the time from
// the program's start to its end.
function nativeSeconds(scene, startS) {
  const t0 = process.hrtime.bigint();
  const r = runNative(BUILD, ['--headless', '-GUS', ...(scene ? ['--quit-after', scene] : [])]);
  if (r.status !== 0) throw new Error(r.output);
  return Number(process.hrtime.bigint() - t0) / 1e9 - startS;
}
async function pageSeconds(b, scene, opts = {}) {
  const r = await runPage(b, '--headless -GUS' + (scene ? ` --quit-after ${scene}` : ''), opts);
  const t = await r.page.evaluate(() => window.velvetquarry.times());
  await r.page.close();
  if (r.status !== 0) throw new Error(r.output);
  return (t.exited - t.started) / 1000;
}

const b = await open(WEB);
try {
  if (process.env.VQ_BENCH_HEADLESS !== '0') await headless();
  await starts();
  if (process.env.VQ_BENCH_AUDIO !== '0') await audio();
} finally {
  await b.close();
}

async function headless() {
  // The show, headless, in both places: runs up to the end of each scene in turn, one after
  // the other, five times; a scene's time is the difference of the bests.
  const startS = best([0, 1, 2].map(() => {
    const t0 = process.hrtime.bigint();
    runNative(BUILD, ['--version']);
    return Number(process.hrtime.bigint() - t0) / 1e9;
  }));
  const native = SCENES.map(() => []), page = SCENES.map(() => []);
  for (let rep = 0; rep < 5; ++rep) {
    for (const [i, [, scene]] of SCENES.entries()) {
      native[i].push(nativeSeconds(scene, startS));
      page[i].push(await pageSeconds(b, scene));
    }
  }
  const upTo = (runs) => runs.map(best);
  const nativeUpTo = upTo(native), pageUpTo = upTo(page);
  const nativeS = nativeUpTo.at(-1), pageS = pageUpTo.at(-1);
  console.log(`${'headless, seconds (best of 5)'.padEnd(34)}${'native'.padStart(8)}` +
              `${'page'.padStart(8)}${'page/native'.padStart(13)}`);
  for (const [i, [name]] of SCENES.entries()) {
    const n = nativeUpTo[i] - (i ? nativeUpTo[i - 1] : 0);
    const w = pageUpTo[i] - (i ? pageUpTo[i - 1] : 0);
    console.log(`  ${name.padEnd(32)}${n.toFixed(3).padStart(8)}${w.toFixed(3).padStart(8)}` +
                `${(w / n).toFixed(2).padStart(12)}x`);
  }
  console.log(`  ${'whole show'.padEnd(32)}${nativeS.toFixed(3).padStart(8)}` +
              `${pageS.toFixed(3).padStart(8)}${(pageS / nativeS).toFixed(2).padStart(12)}x`);
  const plain = [];
  for (let i = 0; i < 3; ++i) plain.push(await pageSeconds(b, null, {plain: true}));
  const plainS = best(plain);
  const stats = runNative(BUILD, ['--headless', '-GUS', '--stats']).output;
  const songS = Number(/([\d.]+) s of song/.exec(stats)[1]);
  line('page: song time against real time (goal >= 50)', (songS / pageS).toFixed(1) + 'x');
  line('page against native, whole show (goal <= 1.25)', (pageS / nativeS).toFixed(2) + 'x');
  line('plain build (no SIMD) against native, whole show', (plainS / nativeS).toFixed(2) + 'x');
  for (const f of ['velvetquarry.wasm', 'velvetquarry-plain.wasm'])
    line(`${f}, bytes (gzipped)`, `${statSync(join(WEB, f)).size} (${gzipSize(join(WEB, f))})`);

  // What the page downloads before the show, the SoundFont apart.
  const files = ['index.html', 'loader.js', 'page.js', 'player.js', 'audio.js', 'synth.worklet.js', 'velvetquarry.js',
                 'velvetquarry.wasm', 'velvetquarry.data', 'libfluidsynth.js',
                 'js-synthesizer.worklet.js'];
  let total = 0;
  for (const f of files) total += gzipSize(join(WEB, f));
  line('page without the SoundFont, gzipped (goal <= 1.5 MB)', (total / 1e6).toFixed(3) + ' MB');

}

async function starts() {
  // The first picture after the click (a fresh page: nothing cached but the browser's own).
  // Meanwhile the synthesizer loads the presets the song's tracks select.
  const firsts = [], loads = [];
  for (let i = 0; i < 3; ++i) {
    const p = await runPage(b, '-GUS --quit-after 1', {click: true});
    const t = await p.page.evaluate(() => window.velvetquarry.times());
    firsts.push(t.firstPicture - t.click);
    loads.push((await p.page.evaluate(() => window.velvetquarry.audio())).report);
    await p.page.close();
  }
  line('first picture after the click, ms (goal <= 1000)', firsts.map((x) => x.toFixed(0)).join(', '));
  line('audio: the song\'s presets loaded in, ms', `${loads.map((r) => r.loadMs).join(', ')} (` +
       `${loads[0].presets} presets, the synthesizer's memory ${(loads[0].memory / 1e6).toFixed(0)} MB)`);

  // Seeks, the request to the arrival. The first of a page runs the program from power-on
  // unseen up to its place, keeping the run at each scene's begin on the way: measured in fresh
  // pages. Then one page's seeks to each scene in turn and to 320 s, each from the run kept
  // last before its place.
  const seekMs = (page, where) => page.evaluate(async (w) => {
    const v = window.velvetquarry, n = v.player().arrivals, t0 = performance.now();
    v.seek(w);
    while (v.player().arrivals === n) await new Promise((done) => setTimeout(done, 5));
    return performance.now() - t0;
  }, where);
  // A page as a browser that saves data opens it: nothing runs ahead. Otherwise the click
  // comes once the run ahead is done (its time, and the page's longest task meanwhile).
  const playing = async ({saveData = false, ahead = null} = {}) => {
    const page = await b.browser.newPage();
    await page.evaluateOnNewDocument((s) => {
      if (s) Object.defineProperty(navigator, 'connection', {value: {saveData: true}});
      window.vqLongest = 0;
      new PerformanceObserver((l) => {
        for (const e of l.getEntries()) window.vqLongest = Math.max(window.vqLongest, e.duration);
      }).observe({type: 'longtask'});
    }, saveData);
    await page.goto(b.base);
    if (!saveData) {
      await page.waitForFunction(() => window.velvetquarry && window.velvetquarry.times().aheadDone,
                                 {timeout: 60000});
      const t = await page.evaluate(() => [window.velvetquarry.times(), window.vqLongest]);
      if (ahead) ahead.push([t[0].aheadDone - t[0].ahead, t[1]]);
    }
    await page.click('#overlay');
    await page.waitForFunction(() => window.velvetquarry.songTime() >= 1, {timeout: 30000});
    if (ahead) {
      const t = await page.evaluate(() => window.velvetquarry.times());
      ahead.at(-1).push(t.firstPicture - t.click);
    }
    return page;
  };
  {
    const list = (xs) => xs.map((x) => x.toFixed(0)).join(', ');
    const cold = [], warm = [], ahead = [];
    let kept = null;
    for (let i = 0; i < 3; ++i) {
      const page = await playing({saveData: true});
      cold.push(await seekMs(page, '320'));
      kept = await page.evaluate(() => window.velvetquarry.kept());
      await page.close();
    }
    for (let i = 0; i < 3; ++i) {
      const page = await playing({ahead});
      warm.push(await seekMs(page, '320'));
      await page.close();
    }
    line('first seek of a page, nothing run ahead, to 320 s, ms', list(cold));
    line('runs it kept on the way, memory', `${kept.runs.length}, ${(kept.bytes / 1e6).toFixed(1)} MB`);
    line('the run ahead of the start, from the load, ms', list(ahead.map((a) => a[0])));
    line('  the longest task of the page from its load, ms', list(ahead.map((a) => a[1])));
    line('  then the first picture after the click, ms', list(ahead.map((a) => a[2])));
    line('first seek of a page after its run ahead, to 320 s, ms (goal < 500)', list(warm));
    const page = await playing();
    const ms = [];
    for (const name of ['morph', 'eye', 'flamscrl', 'zoom', 'voxel', 'ifs', 'dune', 'surface', '320'])
      ms.push(await seekMs(page, name));
    await page.close();
    line('then to each scene and to 320 s, ms', ms.map((x) => x.toFixed(0)).join(', '));
  }
}

async function audio() {
  {
    const p = await runPage(b, '-GUS', {click: true, timeoutMs: 900000});
    const a = await p.page.evaluate(() => window.velvetquarry.audio());
    const fr = await p.page.evaluate(() => window.velvetquarry.frames());
    await p.page.close();
    const rep = a.report;
    const off = rep.offsetMs.filter((x) => x !== null).slice(2);
    const lead = rep.leadMs.filter((x) => x !== null).slice(2).sort((x, y) => x - y);
    line('whole show, real clock: status', p.status);
    line('audio: times placed afresh (start, pauses, late batches)', rep.anchors);
    line('audio: events, late ones', `${rep.events}, ${rep.late}`);
    line('audio: machine time 0 on the audio clock, drift (goal < 10 ms)',
         `${(Math.max(...off) - Math.min(...off)).toFixed(2)} ms over ${off.length} s`);
    line('audio: lead of the machine over the audio clock, median',
         `${lead[lead.length >> 1].toFixed(1)} ms (10%-90%: ${lead[Math.floor(lead.length * 0.1)].toFixed(1)}` +
         `-${lead[Math.floor(lead.length * 0.9)].toFixed(1)})`);
    const c = fr.clock.slice(1);
    line('machine time against the page clock', ((c.at(-1)[0] - c[0][0]) / (c.at(-1)[1] - c[0][1])).toFixed(5));
    line('animation frames that drew a new picture', (fr.drawn / fr.animation).toFixed(3));
  }
}
