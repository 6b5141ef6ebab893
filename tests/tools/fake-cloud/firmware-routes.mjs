// Firmware images: GET /firmware/<file name> serves a file of the images folder. Query
// knobs bend the answer for tests:
//   status=<code>        answer that status with a short text body instead
//   extra=<n>            append n bytes the image does not have
//   truncate=<n>         send only the first n bytes (and say so in Content-Length)
//   chunk=<n>&delayMs=<m> send n bytes at a time, m ms apart
//   redirect=1           answer 302 to the same URL without this knob
//   redirectBody=<n>     give that 302 a body of n bytes, or one without end for "endless"
//   stall=1              send the headers and the first chunk, then nothing more
import { createHmac, timingSafeEqual } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { readJson, sendError, sendJson } from './api-exchange.mjs';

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

// The cloud's firmware API under /v1: the latest release for a device, the record of its
// installation and the reports of each step, every request proved by the device with the
// headers "x-qorvex-timestamp" and "x-qorvex-proof": HMAC-SHA256 under the device's secret
// (the device emulator's by default), as the device emulator computes them.
//
// Tests set the release on offer and read what the program reported through /test/firmware:
//   PUT /test/firmware/release   {version, buildNumber, image, sha256, signature, size,
//                                 securityVersion?, releaseId?, hardwareRevision?, mandatory?,
//                                 releaseNotes?}   (null: nothing on offer)
//   GET /test/firmware/reports   every accepted report, in order, with its proof checked
//   GET /test/firmware/installations
const terminal = ['SUCCESS', 'FAILED', 'ROLLED_BACK'];
const statuses = ['QUEUED', 'DOWNLOADING', 'VERIFYING', 'TRANSFERRING', 'INSTALLING', 'REBOOTING', 'VALIDATING',
  ...terminal];

// True when the proof headers prove `parts` (after the timestamp) with the device's secret.
function proved(req, parts, deviceSecret) {
  const timestamp = req.headers['x-qorvex-timestamp'];
  const proof = req.headers['x-qorvex-proof'];
  if (typeof timestamp !== 'string' || !/^[0-9]{1,16}$/.test(timestamp)) return false;
  if (typeof proof !== 'string' || !/^[0-9a-f]{64}$/.test(proof)) return false;
  const expected = createHmac('sha256', deviceSecret).update([timestamp, ...parts].join('.')).digest('hex');
  return timingSafeEqual(Buffer.from(expected), Buffer.from(proof));
}

export function firmwareApiRoutes({ deviceSecret }) {
  let release = null;
  const installations = [];
  const reports = [];
  let nextInstallation = 1;

  const current = (serial, id) =>
    installations.findLast((record) => record.serial === serial && (id === null || record.id === id)) ?? null;

  const offered = (url, origin) => {
    if (!release) return { updateAvailable: false };
    const q = url.searchParams;
    const serial = q.get('serial');
    if (q.get('hardwareRevision') !== release.hardwareRevision || q.get('currentFirmware') === release.version) {
      return { updateAvailable: false };
    }
    let record = current(serial, null);
    if (!record || record.firmwareRelease.id !== release.releaseId || terminal.includes(record.status)) {
      record = {
        id: `inst-${nextInstallation++}`,
        serial,
        status: 'AVAILABLE',
        failureCode: null,
        fromVersion: q.get('currentFirmware'),
        toVersion: release.version,
        firmwareRelease: {
          id: release.releaseId,
          version: release.version,
          buildNumber: release.buildNumber,
          hardwareRevision: release.hardwareRevision,
          status: 'ROLLING_OUT',
        },
      };
      installations.push(record);
    }
    const body = {
      updateAvailable: true,
      version: release.version,
      buildNumber: release.buildNumber,
      hardwareRevision: release.hardwareRevision,
      mandatory: release.mandatory ?? false,
      releaseNotes: release.releaseNotes ?? [],
      releaseId: release.releaseId,
      installationId: record.id,
      downloadUrl: `${origin}/firmware/${release.image}`,
      size: release.size,
      sha256: release.sha256,
      signature: release.signature,
      installationStatus: record.status === 'AVAILABLE' ? null : record.status,
    };
    if (release.securityVersion !== undefined) body.securityVersion = release.securityVersion;
    return body;
  };

  return [
    {
      method: 'PUT',
      match: (url) => url.pathname === '/test/firmware/release',
      async handle(req, res) {
        // Anything but a release (null included) offers nothing.
        const body = await readJson(req);
        release = typeof body !== 'object' || body === null ? null : {
          releaseId: `rel-${body.version}-${body.buildNumber}`.replaceAll('.', '_'),
          hardwareRevision: 'esp32s3-amoled-1.64',
          ...body,
        };
        sendJson(res, 200, { release });
      },
    },
    { method: 'GET', match: (url) => url.pathname === '/test/firmware/reports', handle: (req, res) => sendJson(res, 200, reports) },
    {
      method: 'GET',
      match: (url) => url.pathname === '/test/firmware/installations',
      handle: (req, res) => sendJson(res, 200, installations),
    },
    {
      method: 'GET',
      match: (url) => url.pathname === '/v1/firmware/latest',
      handle(req, res, url) {
        const q = url.searchParams;
        const serial = q.get('serial');
        if (!serial || !q.get('currentFirmware') || q.get('channel') !== 'STABLE') {
          return sendError(res, 400, 'BAD_REQUEST', 'serial, currentFirmware and channel are required');
        }
        if (!proved(req, [serial, q.get('currentFirmware')], deviceSecret)) return sendError(res, 401, 'DEVICE_PROOF_INVALID', 'bad proof');
        sendJson(res, 200, offered(url, `https://${req.headers.host}`));
      },
    },
    {
      method: 'GET',
      match: (url) => url.pathname === '/v1/firmware/installations/current',
      handle(req, res, url) {
        const q = url.searchParams;
        const serial = q.get('serial');
        const id = q.get('installationId');
        if (!serial) return sendError(res, 400, 'BAD_REQUEST', 'serial is required');
        if (!proved(req, [serial, 'installation-status', id ?? 'latest'], deviceSecret)) {
          return sendError(res, 401, 'DEVICE_PROOF_INVALID', 'bad proof');
        }
        sendJson(res, 200, { installation: current(serial, id) });
      },
    },
    {
      method: 'POST',
      match: (url) => url.pathname === '/v1/firmware/report',
      async handle(req, res) {
        const body = await readJson(req);
        const texts = ['serial', 'releaseId', 'installationId', 'status', 'fromVersion'];
        if (typeof body !== 'object' || body === null || texts.some((key) => typeof body[key] !== 'string')) {
          return sendError(res, 400, 'BAD_REQUEST', 'report fields missing');
        }
        if (!statuses.includes(body.status)) return sendError(res, 400, 'BAD_STATUS', body.status);
        const { serial, releaseId, installationId, status } = body;
        if (!proved(req, [serial, releaseId, installationId, status], deviceSecret)) {
          return sendError(res, 401, 'DEVICE_PROOF_INVALID', 'bad proof');
        }
        const record = current(serial, installationId);
        if (!record || record.firmwareRelease.id !== releaseId) return sendError(res, 404, 'INSTALLATION_NOT_FOUND', installationId);
        record.status = status;
        if (typeof body.failureReason === 'string') record.failureCode = body.failureReason;
        reports.push({ ...body, keys: Object.keys(body), timestamp: req.headers['x-qorvex-timestamp'] });
        sendJson(res, 200, { accepted: true });
      },
    },
  ];
}
