#!/usr/bin/env node
// The fake firmware and cloud server for tests and demos: HTTPS on 127.0.0.1 with a test
// certificate authority of its own. Only node's built-in modules and the openssl command.
//
//   node tests/tools/fake-cloud/server.mjs [--state-dir DIR] [--port N] [--images DIR]
//       [--claim-codes A,B] [--device-secret TEXT]
//
// Prints "READY <base url> <CA file>" once it listens and writes the same facts to
// <state dir>/server.json ({url, port, caFile, imagesDir, pid}). Stops on SIGINT/SIGTERM.
// Routes come from the *-routes.mjs modules; each is a list of {method, match, handle}.
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { ensureCertificates } from './certificates.mjs';
import { firmwareApiRoutes, firmwareRoutes } from './firmware-routes.mjs';
import { pairingRoutes } from './pairing-routes.mjs';
import { profileRoutes } from './profile-routes.mjs';
import { heartbeatRoutes } from './heartbeat-routes.mjs';
import { supportRoutes } from './support-routes.mjs';

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const stateDir = resolve(option('--state-dir', join(tmpdir(), 'qorvex-fake-cloud')));
const imagesDir = resolve(option('--images', join(stateDir, 'images')));
const port = Number(option('--port', '0'));
const claimCodes = option('--claim-codes', 'QX-TEST-CODE').split(',');
const deviceSecret = option('--device-secret', 'qorvex-emulator-device-secret');
mkdirSync(stateDir, { recursive: true });
mkdirSync(imagesDir, { recursive: true });

const { caFile, key, cert } = ensureCertificates(stateDir);

// Pairings share their credentials with the profile routes.
function pairingAndProfileRoutes() {
  const accounts = new Map();
  return [...pairingRoutes(accounts, { claimCodes, deviceSecret }), ...profileRoutes(accounts)];
}

// GET /test/health gives the User-Agent of each health request so far.
const healthAgents = [];

const routes = [
  { method: 'GET', match: (url) => url.pathname === '/health', handle: (req, res) => {
    healthAgents.push(req.headers['user-agent'] ?? null);
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end('{"ok":true}\n');
  } },
  { method: 'GET', match: (url) => url.pathname === '/test/health', handle: (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ userAgents: healthAgents }));
  } },
  ...firmwareRoutes(imagesDir),
  ...pairingAndProfileRoutes(),
  ...heartbeatRoutes(),
  ...supportRoutes(),
  ...firmwareApiRoutes({ deviceSecret }),
];

const server = createServer({ key, cert }, (req, res) => {
  const url = new URL(req.url, 'https://127.0.0.1');
  const route = routes.find((r) => r.method === req.method && r.match(url));
  if (!route) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    return res.end('not found\n');
  }
  route.handle(req, res, url);
});

server.listen(port, '127.0.0.1', () => {
  const actual = server.address().port;
  const url = `https://127.0.0.1:${actual}`;
  writeFileSync(join(stateDir, 'server.json'),
    JSON.stringify({ url, port: actual, caFile, imagesDir, pid: process.pid }, null, 2) + '\n');
  process.stdout.write(`READY ${url} ${caFile}\n`);
});

// Stalled connections are part of the tests, so nothing waits for open connections.
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
