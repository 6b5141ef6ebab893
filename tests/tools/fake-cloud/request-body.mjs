// Reading what a client sent: the whole body, and JSON answers.

export function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export function parseJson(buffer) {
  try {
    return JSON.parse(buffer.toString('utf8'));
  } catch {
    return undefined;
  }
}

export function sendJson(res, status, value, headers = {}) {
  res.writeHead(status, { 'Content-Type': 'application/json', ...headers });
  res.end(value === undefined ? '' : JSON.stringify(value));
}

// A failure the tests asked for: {status, code, retryAfter, times}; `times` counts down and
// the knob goes away at 0.
export function takeFailure(knobs, name) {
  const failure = knobs[name];
  if (!failure) return null;
  failure.times = (failure.times ?? 1) - 1;
  if (failure.times <= 0) delete knobs[name];
  return failure;
}

export function sendFailure(res, failure) {
  const headers = failure.retryAfter !== undefined ? { 'Retry-After': String(failure.retryAfter) } : {};
  const body = failure.code ? { error: { code: failure.code, message: failure.message ?? failure.code } } : undefined;
  sendJson(res, failure.status ?? 500, body, headers);
}
