// What the browser test and benchmark share: the page served on 127.0.0.1, Debian's Chromium
// driven headless by puppeteer-core (nothing downloaded), runs of the page with a command
// line, and runs of the native program.
import {execFileSync, spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {resolve} from 'node:path';
import {serve} from './serve.mjs';

export const CHROMIUM = process.env.VQ_CHROMIUM || '/usr/bin/chromium';

export async function open(webDir) {
  const require = createRequire(resolve(webDir, 'npm', 'package.json'));
  const puppeteer = require('puppeteer-core');
  const server = await serve(webDir, 0);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    protocolTimeout: 900000,
    args: [
      '--no-sandbox',  // CI runs as root
      '--autoplay-policy=no-user-gesture-required',
      // A page in a headless browser counts as hidden: its timers would be slowed.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
      '--mute-audio',
    ],
  });
  const close = async () => {
    await browser.close();
    await new Promise((done) => server.close(done));
  };
  return {browser, base, close};
}

// Opens the page with `args`; clicks the start overlay when the run waits for it. `plain`:
// the browser seems to have no WebAssembly SIMD (nothing validates), so the page loads its
// plain build.
export async function runPage(b, args, {click = false, timeoutMs = 600000, plain = false} = {}) {
  const page = await b.browser.newPage();
  if (plain) await page.evaluateOnNewDocument(() => (WebAssembly.validate = () => false));
  await page.setViewport({width: 800, height: 700});
  const url = `${b.base}?args=${encodeURIComponent(args)}`;
  const t0 = Date.now();
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.velvetquarry, {timeout: 30000});
  if (click) {
    await page.waitForSelector('#overlay:not([hidden])', {timeout: 30000});
    await page.click('#overlay');
  }
  const status = await page.evaluate(
      (ms) => Promise.race([window.velvetquarry.exited,
                            new Promise((_, no) => setTimeout(() => no(new Error('timeout')), ms))]),
      timeoutMs);
  const wallMs = Date.now() - t0;
  const output = await page.evaluate(() => window.velvetquarry.output());
  return {page, status, output, wallMs};
}

// The WebAssembly files the page fetched.
export function wasmLoaded(page) {
  return page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name)
                                 .filter((n) => n.endsWith('.wasm')).map((n) => n.split('/').pop()));
}

// A file of the page's memory file system, as text.
export function readText(page, path) {
  return page.evaluate((p) => new TextDecoder().decode(window.velvetquarry.readFile(p)), path);
}

// The native program, with its exit status and what it printed.
export function runNative(build, args) {
  const r = spawnSync(resolve(build, 'velvetquarry'), args, {encoding: 'utf8'});
  return {status: r.status, output: (r.stdout || '') + (r.stderr || '')};
}

export function gzipSize(file) {
  return Number(execFileSync('sh', ['-c', `gzip -9c '${file}' | wc -c`]).toString().trim());
}
