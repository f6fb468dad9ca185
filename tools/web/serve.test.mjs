// The page's server against what a browser, or someone out to break it, may ask: run by
// `make test-web` and by ctest (`node --test tools/web/serve.test.mjs`).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {gunzipSync} from 'node:zlib';
import {serve} from './serve.mjs';

const tmp = mkdtempSync(join(tmpdir(), 'vq-serve-'));
const root = join(tmp, 'web');
const page = 'console.log("the page");\n'.repeat(200);
let server;

// A raw request: the path goes as written, not as a URL parser would mend it.
function get(path, {method = 'GET', headers = {}} = {}) {
  return new Promise((done, fail) => {
    const req = request({host: '127.0.0.1', port: server.address().port, path, method, headers},
                        (res) => {
                          const parts = [];
                          res.on('data', (d) => parts.push(d));
                          res.on('end', () => done({status: res.statusCode, headers: res.headers,
                                                    body: Buffer.concat(parts)}));
                        });
    req.on('error', fail);
    req.end();
  });
}

before(async () => {
  mkdirSync(join(root, 'cmake'), {recursive: true});
  mkdirSync(join(tmp, 'web-secret'));
  writeFileSync(join(root, 'index.html'), '<!doctype html>\n');
  writeFileSync(join(root, 'page.js'), page);
  writeFileSync(join(root, 'notes.txt'), 'not the page\n');
  writeFileSync(join(root, '.hidden.js'), '');
  writeFileSync(join(root, 'cmake', 'build.js'), '');
  writeFileSync(join(tmp, 'web-secret', 's.js'), 'secret\n');
  writeFileSync(join(tmp, 'outside.js'), 'outside\n');
  symlinkSync(join(tmp, 'outside.js'), join(root, 'out.js'));
  symlinkSync('page.js', join(root, 'same.js'));
  mkdirSync(join(root, 'folder.js'));
  execFileSync('mkfifo', [join(root, 'fifo.js')]);
  server = await serve(root, 0);
});
after(async () => {
  await new Promise((done) => server.close(done));
  rmSync(tmp, {recursive: true, force: true});
});

test('only the page\'s own files at the top of the folder, and every request answered', async () => {
  const cases = [
    ['/', 200], ['/page.js', 200], ['/same.js', 200], ['/page.js?x=1', 200],
    ['/%00', 400], ['/page.js%00.html', 400], ['/%E0%A4%A', 400],
    ['/..%2fweb-secret%2fs.js', 404], ['/../web-secret/s.js', 404], ['/%2e%2e/outside.js', 404],
    ['/out.js', 404], ['/cmake/build.js', 404], ['/cmake%2fbuild.js', 404], ['/notes.txt', 404],
    ['/.hidden.js', 404], ['/folder.js', 404], ['/fifo.js', 404], ['/missing.js', 404],
    ['/' + 'a'.repeat(100000), 404],
  ];
  for (const [path, status] of cases) {
    const r = await get(path);
    assert.equal(r.status, status, path.slice(0, 60));
    if (status !== 200) assert.doesNotMatch(String(r.body), /secret|outside/);
  }
  assert.equal((await get('/', {method: 'POST'})).status, 405);
  assert.equal(String((await get('/page.js')).body), page);
});

test('unchanged files answer 304; text goes gzipped when asked for', async () => {
  const first = await get('/page.js');
  const {etag} = first.headers;
  const cases = [
    [{'If-None-Match': etag}, 304], [{'If-None-Match': '"other"'}, 200],
    [{'If-Modified-Since': first.headers['last-modified']}, 304],
    [{'If-Modified-Since': new Date(0).toUTCString()}, 200],
  ];
  for (const [headers, status] of cases) {
    const r = await get('/page.js', {headers});
    assert.equal(r.status, status, JSON.stringify(headers));
    if (status === 304) assert.equal(r.body.length, 0);
  }
  const zipped = await get('/page.js', {headers: {'Accept-Encoding': 'gzip, br'}});
  assert.equal(zipped.headers['content-encoding'], 'gzip');
  assert.ok(zipped.body.length < page.length / 10, `${zipped.body.length} bytes`);
  assert.equal(String(gunzipSync(zipped.body)), page);
  assert.equal(first.headers['content-encoding'], undefined);
  assert.equal(Number(first.headers['content-length']), page.length);
});
