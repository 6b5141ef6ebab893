// The owner profile of a pairing: GET and PATCH /v1/devices/profile with the pairing
// credential as bearer. A PATCH names the revision it is based on and a request id; a
// request id seen before gets its first answer again, a stale revision gets
// 409 PROFILE_REVISION_CONFLICT.
import { acceptableName, bearerOf, isText, readJson, sendError, sendJson } from './api-exchange.mjs';

export function profileRoutes(accounts) {
  const accountOf = (req, res) => {
    const account = accounts.get(bearerOf(req) ?? '');
    if (!account) sendError(res, 401, 'PAIRING_CREDENTIAL_INVALID', 'The pairing is not known.');
    return account;
  };
  const match = (url) => url.pathname === '/v1/devices/profile';
  return [
    {
      method: 'GET',
      match,
      handle(req, res) {
        const account = accountOf(req, res);
        if (account) sendJson(res, 200, account.profile);
      },
    },
    {
      method: 'PATCH',
      match,
      async handle(req, res) {
        const account = accountOf(req, res);
        if (!account) return;
        const body = await readJson(req);
        if (!body || !acceptableName(body.fullName) || !Number.isInteger(body.expectedRevision)
            || !isText(body.requestId) || !body.requestId) {
          return sendError(res, 400, 'PROFILE_UPDATE_INVALID');
        }
        const earlier = account.requests.get(body.requestId);
        if (earlier) return sendJson(res, 200, earlier);
        if (body.expectedRevision !== account.profile.profileRevision) {
          return sendError(res, 409, 'PROFILE_REVISION_CONFLICT', 'The profile changed on the server.');
        }
        account.profile = { fullName: body.fullName, profileRevision: account.profile.profileRevision + 1 };
        account.requests.set(body.requestId, account.profile);
        sendJson(res, 200, account.profile);
      },
    },
  ];
}
