// Pairing under "qorvex-claim-v1": a challenge for a device and an installation, then a
// claim that the server checks for real before it issues a credential:
//   - the challenge exists, is unused by others and names the same device and installation;
//   - the claim code is one the server was given (--claim-codes), compared upper-cased
//     without anything but A-Z and 0-9;
//   - the device's proof is HMAC-SHA256 under the device secret (--device-secret, by
//     default the device emulator's) over "<nonce>:<installation id>", in hex;
//   - the installation proof is a P-256 ECDSA signature (DER, base64) over the claim text,
//     checked with the public key (SPKI DER, base64) the claim carries.
// A claim sent again unchanged gets the same credential again. POST /test/pairing/fail
// ({status, count}) makes the next `count` challenges fail with that status and no body.
import { createHmac, createPublicKey, randomBytes, randomUUID, timingSafeEqual, verify } from 'node:crypto';
import { acceptableName, isText, readJson, sendError, sendJson } from './api-exchange.mjs';

const protocol = 'qorvex-claim-v1';
const claimMembers = ['serial', 'installationId', 'challengeId', 'nonce', 'claimCode', 'hardwareProof',
  'publicKey', 'deviceName', 'appVersion', 'installationProof'];

const codeKey = (code) => code.toUpperCase().replace(/[^A-Z0-9]/g, '');
const base64Url = (text) => Buffer.from(text, 'utf8').toString('base64url');

function claimText(claim) {
  return [protocol, claim.challengeId, claim.nonce, claim.serial, claim.installationId, claim.publicKey,
    codeKey(claim.claimCode), claim.fullName ?? ''].join('\n');
}

function sameHex(expected, given) {
  const a = Buffer.from(expected, 'utf8');
  const b = Buffer.from(given.toLowerCase(), 'utf8');
  return a.length === b.length && timingSafeEqual(a, b);
}

function installationProofHolds(claim) {
  try {
    const key = createPublicKey({ key: Buffer.from(claim.publicKey, 'base64'), format: 'der', type: 'spki' });
    if (key.asymmetricKeyDetails?.namedCurve !== 'prime256v1') return false;
    return verify('sha256', Buffer.from(claimText(claim), 'utf8'), key, Buffer.from(claim.installationProof, 'base64'));
  } catch {
    return false;
  }
}

// `accounts` maps an issued credential to its pairing and owner profile (profile-routes.mjs).
export function pairingRoutes(accounts, { claimCodes, deviceSecret }) {
  const codes = new Set(claimCodes.map(codeKey));
  const challenges = new Map();
  const claimed = new Map(); // challenge id -> { body, credential }
  const failures = { status: 0, count: 0 };

  function check(claim) {
    if (claim === null || typeof claim !== 'object' || !claimMembers.every((name) => isText(claim[name]))) {
      return [400, 'CLAIM_INVALID'];
    }
    if (claim.fullName !== undefined && !acceptableName(claim.fullName)) return [400, 'CLAIM_INVALID'];
    const challenge = challenges.get(claim.challengeId);
    if (!challenge || challenge.serial !== claim.serial || challenge.installationId !== claim.installationId
        || challenge.nonce !== claim.nonce) {
      return [400, 'PAIR_CHALLENGE_INVALID'];
    }
    if (!codes.has(codeKey(claim.claimCode))) return [403, 'CLAIM_CODE_INVALID'];
    const deviceProof = createHmac('sha256', deviceSecret).update(`${claim.nonce}:${claim.installationId}`).digest('hex');
    if (!/^[0-9a-fA-F]{64}$/.test(claim.hardwareProof) || !sameHex(deviceProof, claim.hardwareProof)) {
      return [403, 'HARDWARE_PROOF_INVALID'];
    }
    if (!installationProofHolds(claim)) return [403, 'INSTALLATION_PROOF_INVALID'];
    return null;
  }

  function issue(claim) {
    const payload = {
      type: 'qorvex-pairing',
      installationId: claim.installationId,
      installationRecordId: `rec-${randomUUID()}`,
      deviceId: claim.serial,
    };
    const credential = `${base64Url('{"alg":"none"}')}.${base64Url(JSON.stringify(payload))}.${randomBytes(16).toString('base64url')}`;
    const fullName = claim.fullName ?? '';
    accounts.set(credential, { ...payload, profile: { fullName, profileRevision: fullName ? 1 : 0 }, requests: new Map() });
    return credential;
  }

  return [
    {
      method: 'POST',
      match: (url) => url.pathname === '/test/pairing/fail',
      async handle(req, res) {
        const body = await readJson(req);
        Object.assign(failures, { status: Number(body?.status) || 0, count: Number(body?.count) || 0 });
        sendJson(res, 200, failures);
      },
    },
    {
      method: 'POST',
      match: (url) => url.pathname === '/v1/devices/pair/challenge',
      async handle(req, res) {
        const body = await readJson(req);
        if (failures.count > 0) {
          failures.count -= 1;
          res.writeHead(failures.status);
          return res.end();
        }
        if (!body || !isText(body.serial) || !isText(body.installationId) || !body.serial || !body.installationId) {
          return sendError(res, 400, 'CHALLENGE_INVALID');
        }
        const nonce = randomBytes(16).toString('hex');
        const challengeId = randomUUID();
        challenges.set(challengeId, { serial: body.serial, installationId: body.installationId, nonce });
        sendJson(res, 200, {
          installationProofVersion: protocol,
          installationProofRequired: true,
          nonce,
          challengeId,
          proofPayload: `${nonce}.${body.serial}.${body.installationId}`,
        });
      },
    },
    {
      method: 'POST',
      match: (url) => url.pathname === '/v1/devices/pair/claim',
      async handle(req, res) {
        const text = await readJson(req);
        const earlier = text && claimed.get(text.challengeId);
        if (earlier) {
          if (earlier.body !== JSON.stringify(text)) return sendError(res, 400, 'PAIR_CHALLENGE_INVALID');
          return sendJson(res, 200, { credential: earlier.credential });
        }
        const refusal = check(text);
        if (refusal) return sendError(res, refusal[0], refusal[1]);
        const credential = issue(text);
        claimed.set(text.challengeId, { body: JSON.stringify(text), credential });
        process.stdout.write(`PAIRED ${text.serial} ${text.installationId}\n`);
        sendJson(res, 200, { credential });
      },
    },
  ];
}
