// Firmware images: GET /firmware/<file name> serves a file of the images folder. Query
// knobs bend the answer for tests:
//   status=<code>        answer that status with a short text body instead
//   extra=<n>            append n bytes the image does not have
//   truncate=<n>         send only the first n bytes (and say so in Content-Length)
//   chunk=<n>&delayMs=<m> send n bytes at a time, m ms apart
//   redirect=1           answer 302 to the same URL without this knob
//   stall=1              send the headers and the first chunk, then nothing more
import { existsSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';

function sendSlowly(res, body, chunk, delayMs, stall) {
  let at = 0;
  const next = () => {
    if (at >= body.length) return res.end();
    res.write(body.subarray(at, at + chunk));
    at += chunk;
    if (stall) return;  // the connection stays open and silent
    setTimeout(next, delayMs);
  };
  next();
}

export function firmwareRoutes(imagesDir) {
  return [
    {
      method: 'GET',
      match: (url) => url.pathname.startsWith('/firmware/'),
      handle(req, res, url) {
        const q = url.searchParams;
        if (q.get('redirect') === '1') {
          q.delete('redirect');
          res.writeHead(302, { Location: url.pathname + (q.toString() ? '?' + q : '') });
          return res.end();
        }
        if (q.has('status')) {
          res.writeHead(Number(q.get('status')), { 'Content-Type': 'text/plain' });
          return res.end('status on request\n');
        }
        const file = join(imagesDir, basename(decodeURIComponent(url.pathname.slice('/firmware/'.length))));
        if (!existsSync(file)) {
          res.writeHead(404, { 'Content-Type': 'text/plain' });
          return res.end('no such image\n');
        }
        let body = readFileSync(file);
        if (q.has('extra')) body = Buffer.concat([body, Buffer.alloc(Number(q.get('extra')), 0x5a)]);
        if (q.has('truncate')) body = body.subarray(0, Number(q.get('truncate')));
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
        const stall = q.get('stall') === '1';
        if (q.has('chunk') || stall) {
          return sendSlowly(res, body, Number(q.get('chunk') ?? 4096), Number(q.get('delayMs') ?? 0), stall);
        }
        res.end(body);
      },
    },
  ];
}
