// JSON in and out for the cloud API routes, with the error shape the client reads:
// {"error": {"code", "message"}}.
const maxBodyBytes = 1 << 20;

// The request's JSON body, or null when it is missing, too large or not JSON.
export function readJson(req) {
  return new Promise((resolve) => {
    const parts = [];
    let size = 0;
    req.on('data', (part) => {
      size += part.length;
      if (size <= maxBodyBytes) parts.push(part);
    });
    req.on('end', () => {
      if (size > maxBodyBytes) return resolve(null);
      try {
        resolve(JSON.parse(Buffer.concat(parts).toString('utf8')));
      } catch {
        resolve(null);
      }
    });
    req.on('error', () => resolve(null));
  });
}

export function sendJson(res, status, body) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(body) + '\n');
}

export function sendError(res, status, code, message = code) {
  sendJson(res, status, { error: { code, message } });
}

// The bearer credential of the request, or null.
export function bearerOf(req) {
  const header = req.headers.authorization ?? '';
  return header.startsWith('Bearer ') ? header.slice(7) : null;
}

export function isText(value) {
  return typeof value === 'string';
}

// The owner's name as the desktop client accepts it: no control or format characters, no
// line or paragraph separators, trimmed, 1 to 120 code points.
export function acceptableName(value) {
  if (!isText(value) || /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u.test(value)) return false;
  const length = [...value].length;
  return value === value.trim() && length >= 1 && length <= 120;
}
