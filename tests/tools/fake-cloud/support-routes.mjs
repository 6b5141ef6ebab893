// Support tickets under <api>/support/tickets, as the program's outbox delivers them, and the
// test knobs beside them:
//   POST <api>/support/tickets             multipart form -> the receipt
//   POST <api>/support/tickets/status      {"ids": [...]} -> the receipts of those tickets
//   DELETE <api>/support/tickets/<id>      -> 204
//   GET  /test/support                     what arrived: {tickets, deleted, calls}
//   POST /test/support/fail                {"call": "upload"|"status"|"delete", "status",
//                                           "code", "retryAfter", "times"}: the next calls fail
//   POST /test/support/reply               {"id", "message", "status"}: the team answers
// Every call needs an "X-Support-Key" of 64 hex digits; tickets belong to their key.
import { createHash } from 'node:crypto';
import { parseJson, readBody, sendFailure, sendJson, takeFailure } from './request-body.mjs';

const keyPattern = /^[0-9a-f]{64}$/;

// The parts of a multipart/form-data body: name -> {filename, contentType, data}.
export function parseMultipart(body, contentType) {
  const match = /boundary=([^;]+)/.exec(contentType ?? '');
  if (!match) return null;
  const delimiter = Buffer.from(`--${match[1]}`);
  const parts = new Map();
  let at = body.indexOf(delimiter);
  if (at !== 0) return null;
  for (;;) {
    at += delimiter.length;
    if (body.subarray(at, at + 4).toString() === '--\r\n') return parts;
    if (body.subarray(at, at + 2).toString() !== '\r\n') return null;
    const headEnd = body.indexOf('\r\n\r\n', at);
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), headEnd);
    if (headEnd < 0 || next < 0) return null;
    const head = body.subarray(at + 2, headEnd).toString('utf8');
    const name = /name="([^"]*)"/.exec(head)?.[1];
    if (name === undefined) return null;
    parts.set(name, {
      filename: /filename="([^"]*)"/.exec(head)?.[1] ?? null,
      contentType: /Content-Type: (.*)/i.exec(head)?.[1] ?? null,
      data: body.subarray(headEnd + 4, next),
    });
    at = next + 2;
  }
}

function receiptOf(ticket) {
  return { id: ticket.id, version: ticket.version, status: ticket.status, events: ticket.events };
}

export function supportRoutes(api = '/v1') {
  const tickets = new Map();  // id -> ticket
  const deleted = [];
  const calls = [];
  const knobs = {};
  const base = `${api}/support/tickets`;

  const authorised = (req, res) => {
    const key = req.headers['x-support-key'];
    if (typeof key === 'string' && keyPattern.test(key)) return key;
    sendJson(res, 401, { error: { code: 'SUPPORT_KEY_INVALID' } });
    return null;
  };
  const failed = (res, call) => {
    const failure = takeFailure(knobs, call);
    if (failure) sendFailure(res, failure);
    return failure !== null;
  };

  return [
    {
      method: 'POST',
      match: (url) => url.pathname === base,
      async handle(req, res) {
        const body = await readBody(req);
        calls.push({ call: 'upload', headers: req.headers, size: body.length });
        const key = authorised(req, res);
        if (!key || failed(res, 'upload')) return;
        const parts = parseMultipart(body, req.headers['content-type']);
        const text = (name) => parts?.get(name)?.data.toString('utf8') ?? null;
        if (!parts || !text('id') || !['BUG', 'HELP', 'IDEA'].includes(text('category'))) {
          return sendJson(res, 400, { error: { code: 'SUPPORT_FORM_INVALID' } });
        }
        const image = parts.get('image');
        const id = text('id');
        const known = tickets.get(id);
        if (known && known.key !== key) return sendJson(res, 409, { error: { code: 'SUPPORT_TICKET_TAKEN' } });
        const ticket = known ?? {
          id, key, version: 1, status: 'NEW', events: [],
          category: text('category'),
          message: text('message') ?? '',
          appVersion: text('appVersion'),
          osVersion: text('osVersion'),
          image: image ? { filename: image.filename, contentType: image.contentType, size: image.data.length,
                           sha256: createHash('sha256').update(image.data).digest('hex') } : null,
        };
        tickets.set(id, ticket);
        sendJson(res, 201, receiptOf(ticket));
      },
    },
    {
      method: 'POST',
      match: (url) => url.pathname === `${base}/status`,
      async handle(req, res) {
        const request = parseJson(await readBody(req));
        calls.push({ call: 'status', headers: req.headers, body: request });
        const key = authorised(req, res);
        if (!key || failed(res, 'status')) return;
        if (!Array.isArray(request?.ids)) return sendJson(res, 400, { error: { code: 'SUPPORT_IDS_INVALID' } });
        const found = request.ids.map((id) => tickets.get(id)).filter((ticket) => ticket && ticket.key === key);
        sendJson(res, 200, found.map(receiptOf));
      },
    },
    {
      method: 'DELETE',
      match: (url) => url.pathname.startsWith(`${base}/`),
      handle(req, res, url) {
        const id = decodeURIComponent(url.pathname.slice(base.length + 1));
        calls.push({ call: 'delete', headers: req.headers, id });
        const key = authorised(req, res);
        if (!key || failed(res, 'delete')) return;
        const ticket = tickets.get(id);
        if (ticket && ticket.key !== key) return sendJson(res, 404, { error: { code: 'SUPPORT_TICKET_UNKNOWN' } });
        tickets.delete(id);
        deleted.push(id);
        res.writeHead(204);
        res.end();
      },
    },
    {
      method: 'GET',
      match: (url) => url.pathname === '/test/support',
      handle(req, res) {
        sendJson(res, 200, { tickets: [...tickets.values()], deleted, calls: calls.map(({ headers, ...call }) => ({
          ...call, userAgent: headers['user-agent'], key: headers['x-support-key'] ?? null,
          contentType: headers['content-type'] ?? null })) });
      },
    },
    {
      method: 'POST',
      match: (url) => url.pathname === '/test/support/fail',
      async handle(req, res) {
        const { call, ...failure } = parseJson(await readBody(req)) ?? {};
        if (!['upload', 'status', 'delete'].includes(call)) return sendJson(res, 400, { error: 'call' });
        knobs[call] = failure;
        sendJson(res, 200, { ok: true });
      },
    },
    {
      method: 'POST',
      match: (url) => url.pathname === '/test/support/reply',
      async handle(req, res) {
        const { id, message, status } = parseJson(await readBody(req)) ?? {};
        const ticket = tickets.get(id);
        if (!ticket) return sendJson(res, 404, { error: 'unknown ticket' });
        ticket.version += 1;
        ticket.status = status ?? ticket.status;
        ticket.events.push({ id: `event-${ticket.version}`, createdAt: new Date().toISOString(), message, status: ticket.status });
        sendJson(res, 200, receiptOf(ticket));
      },
    },
  ];
}
