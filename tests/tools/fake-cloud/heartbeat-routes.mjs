// Device heartbeats under <api>/devices/heartbeat, checked as the cloud checks them, and
// the test knobs beside them:
//   POST <api>/devices/heartbeat   JSON report with "x-qorvex-timestamp" and "x-qorvex-proof"
//                                  -> {"accepted": true, "nextHeartbeatSeconds"}
//   GET  /test/heartbeat           {beats: [{report, timestamp, proofValid}], answer}
//   POST /test/heartbeat           {"nextHeartbeatSeconds", "accepted"} for the next answers,
//                                  or {"fail": {"status", "code", "retryAfter", "times"}}
// A proof is valid when it is the HMAC-SHA256, under the emulated device's secret, of the
// timestamp, serial, firmware version and uptime joined by ".".
import { createHmac } from 'node:crypto';
import { parseJson, readBody, sendFailure, sendJson, takeFailure } from './request-body.mjs';

export const EMULATOR_DEVICE_SECRET = 'qorvex-emulator-device-secret';

export function heartbeatProof(timestamp, report, secret = EMULATOR_DEVICE_SECRET) {
  const payload = [timestamp, report.serial, report.firmwareVersion, report.uptime].join('.');
  return createHmac('sha256', secret).update(payload).digest('hex');
}

export function heartbeatRoutes(api = '/v1') {
  const beats = [];
  const knobs = {};
  let answer = { accepted: true, nextHeartbeatSeconds: 300 };

  return [
    {
      method: 'POST',
      match: (url) => url.pathname === `${api}/devices/heartbeat`,
      async handle(req, res) {
        const report = parseJson(await readBody(req));
        const timestamp = req.headers['x-qorvex-timestamp'];
        const proof = req.headers['x-qorvex-proof'];
        const proofValid = typeof report === 'object' && report !== null && typeof timestamp === 'string'
          && typeof proof === 'string' && proof === heartbeatProof(timestamp, report);
        beats.push({ report, timestamp: timestamp ?? null, proofValid, userAgent: req.headers['user-agent'] });
        const failure = takeFailure(knobs, 'beat');
        if (failure) return sendFailure(res, failure);
        if (!proofValid) return sendJson(res, 401, { error: { code: 'DEVICE_PROOF_INVALID' } });
        sendJson(res, 200, answer);
      },
    },
    {
      method: 'GET',
      match: (url) => url.pathname === '/test/heartbeat',
      handle(req, res) {
        sendJson(res, 200, { beats, answer });
      },
    },
    {
      method: 'POST',
      match: (url) => url.pathname === '/test/heartbeat',
      async handle(req, res) {
        const { fail, ...next } = parseJson(await readBody(req)) ?? {};
        if (fail) knobs.beat = fail;
        else answer = { ...answer, ...next };
        sendJson(res, 200, { ok: true });
      },
    },
  ];
}
