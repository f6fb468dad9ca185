// The page's goals, measured in one run (`make bench-web`; figures, never pass or fail):
//   - the whole show on the virtual clock in the browser against real time and against the
//     native headless run, measured one after the other;
//   - the page's size without the SoundFont, gzipped;
//   - the first picture after the start click, from a server on 127.0.0.1;
//   - the audio clock against machine time over the whole show on the real clock
//     (VQ_BENCH_AUDIO=0 leaves this one out: it lasts as long as the show).

import {join} from 'node:path';
import {gzipSize, open, runNative, runPage} from './browser.mjs';

const BUILD = process.env.VQ_BUILD || 'build';
const WEB = process.env.VQ_WEB || 'build-web';
const line = (what, value) => console.log(`${what.padEnd(58)} ${value}`);

const b = await open(WEB);
try {
  // The show, headless, in both places.
  const t0 = process.hrtime.bigint();
  const native = runNative(BUILD, ['--headless', '-GUS', '--stats']);
  const nativeS = Number(process.hrtime.bigint() - t0) / 1e9;
  const r = await runPage(b, '--headless -GUS --stats');
  const times = await r.page.evaluate(() => window.velvetquarry.times());
  await r.page.close();
  const pageS = (times.exited - times.started) / 1000;
  const songS = Number(/([\d.]+) s of song/.exec(native.output)[1]);
  line('whole show, native headless (s of wall time)', nativeS.toFixed(2));
  line('whole show, page headless (s of wall time)', pageS.toFixed(2));
  line('page: song time against real time (goal >= 50)', (songS / pageS).toFixed(1) + 'x');
  line('page against native (goal <= 2)', (pageS / nativeS).toFixed(2) + 'x');

  // What the page downloads before the show, the SoundFont apart.
  const files = ['index.html', 'loader.js', 'page.js', 'audio.js', 'synth.worklet.js', 'velvetquarry.js',
                 'velvetquarry.wasm', 'velvetquarry.data', 'libfluidsynth.js',
                 'js-synthesizer.worklet.js'];
  let total = 0;
  for (const f of files) total += gzipSize(join(WEB, f));
  line('page without the SoundFont, gzipped (goal <= 1.5 MB)', (total / 1e6).toFixed(3) + ' MB');

  // The first picture after the click (a fresh page: nothing cached but the browser's own).
  const firsts = [];
  for (let i = 0; i < 3; ++i) {
    const p = await runPage(b, '-GUS --quit-after 1', {click: true});
    const t = await p.page.evaluate(() => window.velvetquarry.times());
    firsts.push(t.firstPicture - t.click);
    await p.page.close();
  }
  line('first picture after the click, ms (goal <= 1000)', firsts.map((x) => x.toFixed(0)).join(', '));

  if (process.env.VQ_BENCH_AUDIO !== '0') {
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
} finally {
  await b.close();
}
