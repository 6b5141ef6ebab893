// Keeps the owner's full name on this computer and on the cloud in step. A local edit is
// stored at once and sent in the background with the revision it is based on and a request
// id, so a repeated send is recognised; a newer server name is never overwritten but shown
// as a conflict. Every state lives under the scope of the pairing it belongs to, and every
// answer is dropped when the pairing changed while it was awaited.
import { logDiagnostic } from "../../core/diagnostics";
import { documents as programDocuments, type KvDocumentClient } from "../../core/documents";
import { CloudError, isCloudError } from "../../shared/cloudError";
import { normalizeFullName } from "../../shared/fullName";
import { createStore, type Store } from "../../shared/kit/store";
import { programTransport, type CloudTransport } from "../cloudRequest";
import { createIdentityClient, type IdentityClient } from "../identityClient";
import { pairingStore, type PairingStore } from "../pairing/pairingStore";
import { createProfileApi, type ProfileApi, type ServerProfile } from "./profileApi";
import { emptyRecord, maxAttempts, profileDocumentPrefix, readRecord, type OwnerProfileRecord } from "./profileRecord";

export type ProfileStatus =
  | "local"
  | "pending"
  | "syncing"
  | "synced"
  | "conflict"
  | "serverUpgradeRequired"
  | "signInRequired"
  | "failed";

export interface ProfileState {
  fullName: string;
  status: ProfileStatus;
  // The server's name while in conflict.
  serverName: string | null;
  scope: string | null;
}

interface Session {
  installationID: string;
  credential: string | null;
  fingerprint: string;
  scope: string;
}

export interface ProfileSyncEnv {
  transport: CloudTransport;
  identity: IdentityClient;
  pairing: PairingStore;
  documents: KvDocumentClient;
  api: ProfileApi;
  now(): number;
  sleep(ms: number): Promise<void>;
  newRequestId(): string;
  // Registers the page's "online" listener.
  onOnline(listener: () => void): void;
}

const retryDelaysMs = [2000, 5000, 15000, 60000, 300000];
const loopPauseMs = 2000;
const blockingCodes = ["PROFILE_OWNER_REQUIRED", "PROFILE_RECONCILIATION_REQUIRED", "HTTP_401", "HTTP_403"];

function sameSession(a: Session | null, b: Session | null): boolean {
  if (a === null || b === null) return a === b;
  return a.installationID === b.installationID && a.credential === b.credential;
}

function statusOf(session: Session | null, record: OwnerProfileRecord): ProfileStatus {
  if (!session?.credential) return "local";
  if (record.conflict) return "conflict";
  if (record.serverUpgradeRequired) return "serverUpgradeRequired";
  if (record.blocked) return "signInRequired";
  if (record.attempts >= maxAttempts) return "failed";
  if (record.pending || record.revision === null) return "pending";
  return "synced";
}

export class ProfileSync {
  readonly store: Store<ProfileState> = createStore<ProfileState>(() => ({
    fullName: "",
    status: "local",
    serverName: null,
    scope: null,
  }));

  private session: Session | null = null;
  private record: OwnerProfileRecord = emptyRecord();
  private generation = 0;
  // The generation of the pass that runs, if one does.
  private running: number | null = null;
  private fetched = false;
  private refreshing: Promise<void> | null = null;
  private loopToken = 0;
  private looping = false;
  private listening = false;
  private lastFailure: string | null = null;

  constructor(private readonly env: ProfileSyncEnv) {}

  start(): void {
    if (this.looping) return;
    this.looping = true;
    if (!this.listening) {
      this.listening = true;
      this.env.pairing.onPairingChanged(() => void this.background(() => this.refreshAndSynchronize()));
      this.env.onOnline(() => void this.background(() => this.retry()));
    }
    void this.loop((this.loopToken += 1));
  }

  stop(): void {
    this.looping = false;
    this.loopToken += 1;
  }

  // A failure to derive the session (a vault or identity command that fails) is logged and
  // tried again on the next round: it must not end the sync for the rest of the process.
  private async loop(token: number): Promise<void> {
    while (token === this.loopToken) {
      await this.background(() => this.refreshAndSynchronize());
      await this.env.sleep(loopPauseMs);
    }
  }

  // A failure that repeats every round is logged once, until the work succeeds again.
  private async background(work: () => Promise<unknown>): Promise<void> {
    try {
      await work();
      this.lastFailure = null;
    } catch (error) {
      const text = String(error);
      if (text !== this.lastFailure) logDiagnostic("profile.sync-failed", { error: text });
      this.lastFailure = text;
    }
  }

  private async refreshAndSynchronize(): Promise<void> {
    await this.refreshSession();
    await this.synchronize();
  }

  private async sha256(text: string): Promise<string> {
    return await this.env.transport.call("sha256_hex", { text });
  }

  private async deriveSession(): Promise<Session | null> {
    const installationID = await this.env.identity.existingID();
    if (!installationID) return null;
    const credential = await this.env.pairing.credentialFor(installationID);
    const fingerprint = await this.sha256(`${installationID}.${credential ?? "unpaired"}`);
    const binding = credential ? this.env.pairing.principalBinding(credential, installationID) : null;
    const scope = binding ? await this.sha256(binding) : fingerprint;
    return { installationID, credential, fingerprint, scope };
  }

  refreshSession(): Promise<void> {
    if (!this.refreshing) {
      const run = this.adoptSession().finally(() => {
        if (this.refreshing === run) this.refreshing = null;
      });
      this.refreshing = run;
    }
    return this.refreshing;
  }

  private async adoptSession(): Promise<void> {
    const derived = await this.deriveSession();
    const previous = this.session;
    if (sameSession(previous, derived)) {
      if (derived === null) this.publish();
      return;
    }
    this.generation += 1;
    this.running = null;
    this.fetched = false;
    this.session = derived;
    this.store.setState({ scope: derived?.scope ?? null });
    if (!derived) {
      this.record = emptyRecord();
      this.store.setState({ fullName: "", serverName: null });
      this.publish();
      return;
    }
    const record = this.loadRecord(derived);
    const credentialChanged = previous !== null && previous.scope === derived.scope && previous.credential !== derived.credential;
    const fingerprintChanged = record.credentialFingerprint !== null && record.credentialFingerprint !== derived.fingerprint;
    if (credentialChanged || fingerprintChanged) Object.assign(record, { blocked: false, attempts: 0, nextAttempt: null });
    this.record = record;
    this.saveRecord();
    this.store.setState({ fullName: record.fullName, serverName: null });
    this.publish();
  }

  // The scope's document, else the one written before the pairing had a binding.
  private loadRecord(session: Session): OwnerProfileRecord {
    for (const key of [session.scope, session.fingerprint]) {
      const documentKey = profileDocumentPrefix + key;
      if (this.env.documents.text(documentKey) !== undefined) return this.env.documents.load(documentKey, emptyRecord, readRecord);
    }
    return emptyRecord();
  }

  private saveRecord(): void {
    if (!this.session) return;
    this.record.credentialFingerprint = this.session.fingerprint;
    this.env.documents.save(profileDocumentPrefix + this.session.scope, this.record);
  }

  private publish(): void {
    const status = this.running !== null ? "syncing" : statusOf(this.session, this.record);
    this.store.setState({ status });
  }

  async save(name: string, expectedScope?: string): Promise<boolean> {
    const before = this.session;
    await this.refreshSession();
    // A session derived for the first time is no change of pairing.
    if (before !== null && !sameSession(before, this.session)) return false;
    const session = this.session;
    if (!session || (expectedScope !== undefined && expectedScope !== session.scope)) return false;
    const accepted = normalizeFullName(name);
    if (accepted === null) return false;
    if (accepted === this.record.fullName && !this.record.conflict) return true;
    Object.assign(this.record, {
      fullName: accepted,
      pending: true,
      attempts: 0,
      nextAttempt: null,
      blocked: false,
      serverUpgradeRequired: false,
    });
    this.saveRecord();
    this.store.setState({ fullName: accepted });
    this.publish();
    return true;
  }

  async retry(): Promise<void> {
    await this.refreshSession();
    if (!this.session || this.record.conflict) return;
    Object.assign(this.record, { attempts: 0, nextAttempt: null, blocked: false, serverUpgradeRequired: false });
    this.saveRecord();
    this.publish();
    await this.synchronize();
  }

  // True when the pass's session is still the one in force; a changed pairing is adopted
  // at once and the pass's result dropped.
  private async stillCurrent(session: Session, generation: number): Promise<boolean> {
    const derived = await this.deriveSession();
    if (!sameSession(derived, session)) {
      await this.refreshSession();
      return false;
    }
    return generation === this.generation && sameSession(this.session, session);
  }

  private enterConflict(serverName: string | null): void {
    this.record.conflict = true;
    this.saveRecord();
    this.store.setState({ serverName });
    this.publish();
  }

  async synchronize(): Promise<void> {
    await this.refreshSession();
    const session = this.session;
    const record = this.record;
    if (!session?.credential || this.running !== null || record.conflict || record.blocked) return;
    if (record.attempts >= maxAttempts || (record.nextAttempt !== null && record.nextAttempt > this.env.now())) return;
    if (!record.pending && this.fetched) return;

    const generation = this.generation;
    this.running = generation;
    this.publish();
    try {
      await this.pass(session, session.credential, generation);
    } catch (error) {
      await this.settleFailure(error, session, session.credential, generation);
    } finally {
      if (this.running === generation) this.running = null;
      this.publish();
    }
  }

  private async pass(session: Session, credential: string, generation: number): Promise<void> {
    const { api } = this.env;
    const record = this.record;
    if (record.revision === null || !record.pending) {
      const server = await api.fetch(credential);
      if (!(await this.stillCurrent(session, generation))) return;
      this.fetched = true;
      record.revision = server.profileRevision;
      if (!record.pending || server.fullName === record.fullName) {
        record.fullName = server.fullName;
        record.pending = false;
        this.store.setState({ fullName: server.fullName });
      } else if (server.fullName !== "") {
        this.enterConflict(server.fullName);
        return;
      }
      this.saveRecord();
    }

    if (record.pending && record.revision !== null) {
      const submission = record.submission ?? {
        fullName: record.fullName,
        revision: record.revision,
        requestID: this.env.newRequestId().toLowerCase(),
      };
      record.submission = submission;
      this.saveRecord();
      const updated = await api.update(credential, {
        fullName: submission.fullName,
        expectedRevision: submission.revision,
        requestId: submission.requestID,
      });
      if (!(await this.stillCurrent(session, generation))) return;
      if (updated.fullName !== submission.fullName || updated.profileRevision <= submission.revision) {
        throw new CloudError("invalidResponse");
      }
      const server = await api.fetch(credential);
      if (!(await this.stillCurrent(session, generation))) return;
      if (server.profileRevision < updated.profileRevision) throw new CloudError("invalidResponse");
      if (server.fullName !== updated.fullName || server.profileRevision !== updated.profileRevision) {
        this.enterConflict(server.fullName);
        return;
      }
      record.revision = updated.profileRevision;
      record.submission = null;
      record.pending = record.fullName !== submission.fullName;
    }

    Object.assign(record, { attempts: 0, nextAttempt: null, serverUpgradeRequired: false });
    this.fetched = true;
    this.saveRecord();
  }

  private async settleFailure(error: unknown, session: Session, credential: string, generation: number): Promise<void> {
    if (!(await this.stillCurrent(session, generation))) return;
    const record = this.record;
    const code = isCloudError(error) && error.kind === "rejected" ? error.code : "";
    if (code === "PROFILE_REVISION_CONFLICT" || code === "HTTP_409") {
      let server: ServerProfile | null = null;
      try {
        server = await this.env.api.fetch(credential);
      } catch {
        // the conflict stands without the server's name
      }
      if (!(await this.stillCurrent(session, generation))) return;
      this.enterConflict(server?.fullName ?? null);
      return;
    }
    if (code === "PROFILE_SERVER_UPGRADE_REQUIRED") {
      Object.assign(record, { blocked: true, serverUpgradeRequired: true });
    } else if (code.startsWith("PAIRING_") || blockingCodes.includes(code)) {
      record.blocked = true;
    } else {
      record.nextAttempt = this.env.now() + retryDelaysMs[Math.min(record.attempts, retryDelaysMs.length - 1)];
      record.attempts = Math.min(maxAttempts, record.attempts + 1);
    }
    this.saveRecord();
  }

  // Settles a conflict: the server's name and revision replace the local state.
  async acceptServerVersion(): Promise<void> {
    await this.refreshSession();
    const session = this.session;
    if (!session?.credential) return;
    const generation = this.generation;
    const localName = this.record.fullName;
    try {
      const server = await this.env.api.fetch(session.credential);
      if (!(await this.stillCurrent(session, generation)) || this.record.fullName !== localName) return;
      this.record = { ...emptyRecord(), fullName: server.fullName, revision: server.profileRevision };
      this.saveRecord();
      this.store.setState({ fullName: server.fullName, serverName: null });
      this.publish();
    } catch {
      if (generation === this.generation && sameSession(this.session, session)) this.store.setState({ status: "failed" });
    }
  }
}

export function createProfileSync(transport: CloudTransport = programTransport, overrides: Partial<ProfileSyncEnv> = {}): ProfileSync {
  return new ProfileSync({
    transport,
    identity: createIdentityClient(transport.call),
    pairing: pairingStore,
    documents: programDocuments,
    api: createProfileApi(transport),
    now: Date.now,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    newRequestId: () => crypto.randomUUID(),
    onOnline: (listener) => window.addEventListener("online", listener),
    ...overrides,
  });
}

export const profileSync: ProfileSync = createProfileSync();
