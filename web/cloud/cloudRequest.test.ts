import { describe, expect, it } from "vitest";
import { CloudError, cloudErrorText } from "../shared/cloudError";
import { LANGUAGES } from "../shared/texts/language";
import { translate } from "../shared/texts/textTable";
import { cloudJson, cloudRequest, type CloudRequestOptions } from "./cloudRequest";
import { FakeCloud, respond, testBaseUrl } from "./testCloud";

describe("cloudRequest builds the call", () => {
  it.each<[string, string, CloudRequestOptions, Partial<{ method: string; url: string; headers: [string, string][]; body: string; bodyBase64: string; timeoutMs: number }>]>([
    ["a plain read", "firmware/latest", {}, {
      method: "GET", url: `${testBaseUrl}/firmware/latest`, headers: [["User-Agent", "Qorvex/Windows"]], timeoutMs: 15000,
    }],
    ["one leading slash is dropped", "/devices/profile", {}, { url: `${testBaseUrl}/devices/profile` }],
    ["a JSON body posts with its content type", "devices/pair/claim", { body: { a: 1, b: "ö" } }, {
      method: "POST",
      headers: [["User-Agent", "Qorvex/Windows"], ["Content-Type", "application/json"]],
      body: '{"a":1,"b":"ö"}',
    }],
    ["a caller's content type stays", "x", { body: "t", headers: { "content-type": "text/plain" } }, {
      headers: [["User-Agent", "Qorvex/Windows"], ["content-type", "text/plain"]], body: '"t"',
    }],
    ["a caller's user agent replaces ours", "x", { headers: { "User-Agent": "Probe/1" } }, { headers: [["User-Agent", "Probe/1"]] }],
    ["a base64 body posts without a content type", "x", { bodyBase64: "AAE=" }, {
      method: "POST", headers: [["User-Agent", "Qorvex/Windows"]], bodyBase64: "AAE=",
    }],
    ["the bearer comes last", "devices/profile", { bearer: "a.b.c", method: "PATCH", body: {}, timeoutMs: 20000 }, {
      method: "PATCH",
      headers: [["User-Agent", "Qorvex/Windows"], ["Content-Type", "application/json"], ["Authorization", "Bearer a.b.c"]],
      timeoutMs: 20000,
    }],
    ["an undefined query member is left out, others are encoded", "firmware/latest", {
      query: { serial: "QX 1&2", installationId: undefined, channel: "STABLE" },
    }, { url: `${testBaseUrl}/firmware/latest?serial=QX+1%262&channel=STABLE` }],
  ])("%s", async (_case, path, options, expected) => {
    const cloud = new FakeCloud().on(`${options.method ?? (options.body !== undefined || options.bodyBase64 ? "POST" : "GET")} ${path.replace(/^\//, "")}`, respond(204));
    const response = await cloudRequest(path, options, cloud.transport);
    expect(response.status).toBe(204);
    const [sent] = cloud.requests;
    expect(sent).toMatchObject(expected);
  });

  it("passes a failed command on as unavailable with its code and text", async () => {
    const cloud = new FakeCloud().on("GET x", { fail: "NETWORK: timeout" });
    const error = await cloudRequest("x", {}, cloud.transport).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CloudError);
    expect(error).toMatchObject({ kind: "unavailable", code: "NETWORK", message: "NETWORK: timeout" });
  });

  it("returns a refused answer as it came", async () => {
    const cloud = new FakeCloud().on("GET x", respond(500, "down"));
    expect(await cloudRequest("x", {}, cloud.transport)).toEqual({ status: 500, headers: {}, body: "down" });
  });
});

describe("cloudJson reads the answer", () => {
  const refused = "cloud.rejected";
  it.each<[string, number, unknown, { kind: string; code: string; message: string } | { value: unknown }]>([
    ["a JSON answer", 200, { ok: true }, { value: { ok: true } }],
    ["any 2xx status", 201, [1, 2], { value: [1, 2] }],
    ["an empty 200 body", 200, "", { kind: "invalidResponse", code: "", message: "invalidResponse" }],
    ["a 200 body that is not JSON", 200, "<html>", { kind: "invalidResponse", code: "", message: "invalidResponse" }],
    ["a 404 HTML page", 404, "<html>not here</html>", { kind: "rejected", code: "HTTP_404", message: refused }],
    ["a cloud error code with its message", 409, { error: { code: "PROFILE_REVISION_CONFLICT", message: "Newer profile." } },
      { kind: "rejected", code: "PROFILE_REVISION_CONFLICT", message: "Newer profile." }],
    ["a cloud error code without a message", 409, { error: { code: "PROFILE_REVISION_CONFLICT" } },
      { kind: "rejected", code: "PROFILE_REVISION_CONFLICT", message: "rejected" }],
    ["an empty cloud error code", 400, { error: { code: "" } }, { kind: "rejected", code: "HTTP_400", message: refused }],
    ["an error that is a text", 400, { error: "bad" }, { kind: "rejected", code: "HTTP_400", message: refused }],
    ["a redirect", 302, "", { kind: "rejected", code: "HTTP_302", message: refused }],
    ["a 503 without a body", 503, "", { kind: "rejected", code: "HTTP_503", message: refused }],
  ])("%s", async (_case, status, body, expected) => {
    const cloud = new FakeCloud().on("GET x", respond(status, body));
    const outcome = await cloudJson("x", {}, cloud.transport).then(
      (value) => ({ value }),
      (error: CloudError) => ({ kind: error.kind, code: error.code, message: error.message }),
    );
    expect(outcome).toEqual(expected);
  });
});

describe("a refusal without a cloud code", () => {
  // The client's own default is no text of the cloud's: it shows in the person's language.
  it.each(LANGUAGES)("is told in %s", async (language) => {
    const cloud = new FakeCloud().on("GET x", respond(500, ""));
    const error = await cloudJson("x", {}, cloud.transport).catch((e: unknown) => e);
    const text = (key: string) => translate(language, key);
    expect(cloudErrorText(error, "onb.err.pairing", text)).toBe(text("cloud.rejected"));
  });
});
