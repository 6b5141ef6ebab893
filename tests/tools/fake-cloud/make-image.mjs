#!/usr/bin/env node
// Makes a signed demo firmware image for the fake cloud, and the release facts the
// program needs to fetch it.
//
//   node tests/tools/fake-cloud/make-image.mjs --images DIR [--version 1.4.0] [--build 57]
//        [--size 262144] [--key FILE]
//
// Writes DIR/qorvex-<version>-<build>.bin and prints one JSON object: the arguments of
// firmware_download (without the URL's host) and "publicKey", the base64 Ed25519 key to
// build the program with (-DQORVEX_FIRMWARE_PUBLIC_KEY=...) and to give the device
// emulator (--signing-key). The signing key is kept in FILE (default DIR/signing-key.pem)
// so that later images verify with the same public key.
import { createHash, createPrivateKey, createPublicKey, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const imagesDir = resolve(option('--images', '.'));
const version = option('--version', '1.4.0');
const build = Number(option('--build', '57'));
const size = Number(option('--size', String(256 * 1024)));
const keyFile = resolve(option('--key', join(imagesDir, 'signing-key.pem')));
mkdirSync(imagesDir, { recursive: true });

if (!existsSync(keyFile)) {
  const { privateKey } = generateKeyPairSync('ed25519');
  writeFileSync(keyFile, privateKey.export({ type: 'pkcs8', format: 'pem' }), { mode: 0o600 });
}
const privateKey = createPrivateKey(readFileSync(keyFile));
const jwk = createPublicKey(privateKey).export({ format: 'jwk' });
const publicKey = Buffer.from(jwk.x, 'base64url').toString('base64');

const image = randomBytes(size);
const name = `qorvex-${version}-${build}.bin`;
writeFileSync(join(imagesDir, name), image);
process.stdout.write(JSON.stringify({
  path: `/firmware/${name}`,
  expectedSize: image.length,
  sha256: createHash('sha256').update(image).digest('hex'),
  signature: sign(null, image, privateKey).toString('base64'),
  version,
  build,
  publicKey,
}, null, 2) + '\n');
