// A static file server for the page, on 127.0.0.1 only: `node serve.mjs DIR [PORT]` serves DIR
// and prints its address (PORT 0 or none: any free port). It serves the page's own kinds of
// file at the top of DIR and nothing else: no subfolder (a build's cmake/ and npm/), no link
// that leads out of DIR. Every request is answered, and a bad one ends nothing. The SoundFont
// is cached by the browser; everything else is asked for again, answered 304 when unchanged,
// so a new build shows at once and a reload costs little. Text goes gzipped when asked for.
import {createServer} from 'node:http';
import {createReadStream} from 'node:fs';
import {readFile, realpath, stat} from 'node:fs/promises';
import {extname, sep} from 'node:path';
import {pipeline} from 'node:stream';
import {gzip} from 'node:zlib';
import {promisify} from 'node:util';

const gzipped = promisify(gzip);

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.sf2': 'application/octet-stream', '.sf3': 'application/octet-stream', '.png': 'image/png',
  '.ico': 'image/x-icon',
};
const text = new Set(['.html', '.js', '.mjs', '.css', '.svg']);

// A request line far longer than a browser's address: an overlong ?args= reaches the page,
// which says what is wrong with it.
const kMaxHeaderBytes = 1 << 20;

// The file a request's path names, or null: one name at the top of `root` (a folder's name
// stands for its index.html) of a kind the page uses, its real place inside `root`.
async function fileFor(root, path) {
  const name = path === '/' ? 'index.html' : path.slice(1);
  if (!path.startsWith('/') || name.includes('/') || name.includes('\\') ||
      name.includes('\0') || name.startsWith('.') || !types[extname(name)]) {
    return null;
  }
  try {
    const real = await realpath(root + sep + name);
    if (!real.startsWith(root + sep) || real.slice(root.length + 1).includes(sep)) return null;
    const st = await stat(real);
    return st.isFile() ? {real, st, ext: extname(name)} : null;
  } catch {
    return null;
  }
}

function unchanged(req, etag, mtime) {
  const match = req.headers['if-none-match'];
  if (match !== undefined) return match.split(',').some((t) => t.trim() === etag || t.trim() === '*');
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(mtime / 1000) * 1000 <= since;
}

function plain(res, code, body, headers = {}) {
  res.writeHead(code, {'Content-Type': 'text/plain; charset=utf-8', ...headers}).end(body);
}

async function answer(root, zipCache, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    plain(res, 405, 'only GET and HEAD\n', {Allow: 'GET, HEAD'});
    return;
  }
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch {
    plain(res, 400, 'bad address\n');
    return;
  }
  if (path.includes('\0')) {
    plain(res, 400, 'bad address\n');
    return;
  }
  const f = await fileFor(root, path);
  if (!f) {
    plain(res, 404, 'not found\n');
    return;
  }
  const etag = `"${f.st.size.toString(16)}-${Math.floor(f.st.mtimeMs).toString(16)}"`;
  const soundfont = f.ext === '.sf2' || f.ext === '.sf3';
  const headers = {
    'Content-Type': types[f.ext],
    'Cache-Control': soundfont ? 'public, max-age=604800' : 'no-cache',
    'Last-Modified': f.st.mtime.toUTCString(),
    'ETag': etag,
    'X-Content-Type-Options': 'nosniff',
  };
  if (text.has(f.ext)) headers['Vary'] = 'Accept-Encoding';
  if (unchanged(req, etag, f.st.mtimeMs)) {
    res.writeHead(304, headers).end();
    return;
  }
  if (text.has(f.ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
    // One gzipped form a file, made again when the file changes.
    let body = zipCache.get(f.real)?.etag === etag ? zipCache.get(f.real).body : null;
    if (!body) {
      body = await gzipped(await readFile(f.real));
      zipCache.set(f.real, {etag, body});
    }
    res.writeHead(200, {...headers, 'Content-Encoding': 'gzip', 'Content-Length': body.length});
    res.end(req.method === 'HEAD' ? undefined : body);
    return;
  }
  if (req.method === 'HEAD') {
    res.writeHead(200, {...headers, 'Content-Length': f.st.size}).end();
    return;
  }
  const stream = createReadStream(f.real);
  // Opened before the answer starts, so that a file that cannot be read gets its status.
  stream.once('open', () => {
    res.writeHead(200, {...headers, 'Content-Length': f.st.size});
    pipeline(stream, res, () => {});
  });
  stream.once('error', () => {
    if (!res.headersSent) plain(res, 500, 'cannot read the file\n');
    else res.destroy();
  });
}

export async function serve(dir, port = 0) {
  const root = await realpath(dir);
  const zipCache = new Map();
  const server = createServer({maxHeaderSize: kMaxHeaderBytes}, (req, res) => {
    answer(root, zipCache, req, res).catch(() => {
      if (!res.headersSent) plain(res, 500, 'server error\n');
      else res.destroy();
    });
  });
  // A client that goes away mid-request is its own affair.
  server.on('clientError', (err, socket) => {
    if (socket.writable && !socket.destroyed) {
      const status = err.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large'
                                                        : '400 Bad Request';
      socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\n\r\n`);
    } else {
      socket.destroy();
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const server = await serve(dir, Number(port || 0));
  console.log(`Serving ${dir} at http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`);
}
