// The owner profile on the cloud, read and written with the pairing credential as bearer.
import { CloudError, isCloudError } from "../../shared/cloudError";
import { normalizeFullName } from "../../shared/fullName";
import { answerObject, cloudJson, type CloudTransport } from "../cloudRequest";

export interface ServerProfile {
  // Empty when the server holds no name.
  fullName: string;
  profileRevision: number;
}

export interface ProfileUpdate {
  fullName: string;
  expectedRevision: number;
  requestId: string;
}

export interface ProfileApi {
  fetch(credential: string): Promise<ServerProfile>;
  update(credential: string, update: ProfileUpdate): Promise<ServerProfile>;
}

const upgradeStatuses = ["HTTP_404", "HTTP_405", "HTTP_426"];

// A name is taken only as the rule would store it: trimmed, without control characters.
function validProfile(answer: unknown): ServerProfile {
  const { fullName = "", profileRevision } = answerObject(answer);
  if (typeof profileRevision !== "number" || !Number.isInteger(profileRevision) || profileRevision < 0) {
    throw new CloudError("invalidResponse");
  }
  if (typeof fullName !== "string" || (fullName !== "" && normalizeFullName(fullName) !== fullName)) {
    throw new CloudError("invalidResponse");
  }
  return { fullName, profileRevision };
}

// A server without this API answers its paths with 404, 405 or 426.
async function profileCall(run: () => Promise<unknown>): Promise<ServerProfile> {
  try {
    return validProfile(await run());
  } catch (error) {
    if (isCloudError(error) && error.kind === "rejected" && upgradeStatuses.includes(error.code)) {
      throw new CloudError("rejected", "PROFILE_SERVER_UPGRADE_REQUIRED", "Qorvex serverini yangilash kerak.");
    }
    throw error;
  }
}

export function createProfileApi(transport: CloudTransport): ProfileApi {
  return {
    fetch: (credential) =>
      profileCall(() =>
        cloudJson(
          "devices/profile",
          { bearer: credential, headers: { "Cache-Control": "no-cache" }, timeoutMs: 20000 },
          transport,
        ),
      ),
    update: (credential, update) =>
      profileCall(() =>
        cloudJson(
          "devices/profile",
          { method: "PATCH", bearer: credential, body: update, timeoutMs: 15000 },
          transport,
        ),
      ),
  };
}
