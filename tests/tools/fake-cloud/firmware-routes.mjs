// Firmware images: GET /firmware/<file name> serves a file of the images folder. Query
// knobs bend the answer for tests:
//   status=<code>        answer that status with a short text body instead
//   extra=<n>            append n bytes the image does not have
//   truncate=<n>         send only the first n bytes (and say so in Content-Length)
//   chunk=<n>&delayMs=<m> send n bytes at a time, m ms apart
//   redirect=1           answer 302 to the same URL without this knob
//   redirectBody=<n>     give that 302 a body of n bytes, or one without end for "endless"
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

// A body that goes on until the client goes away, sent as fast as it reads.
function sendEndlessly(res) {
  const chunk = Buffer.alloc(16384, 0x72);
  const pump = () => {
    while (!res.destroyed && res.write(chunk));
    if (!res.destroyed) res.once('drain', pump);
  };
  pump();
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
          const body = q.get('redirectBody');
          q.delete('redirectBody');
          res.writeHead(302, { Location: url.pathname + (q.toString() ? '?' + q : '') });
          if (body === 'endless') return sendEndlessly(res);
          return res.end(Buffer.alloc(Number(body ?? 0), 0x72));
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
