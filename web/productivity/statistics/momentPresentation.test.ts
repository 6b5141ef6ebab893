import { beforeEach, describe, expect, it, vi } from "vitest";
import { createMomentPresenter, STATUS_POLLS, type MomentDevice, type PresentationView } from "./momentPresentation";
import { DEFAULT_PRIVACY, projectMoment, type MomentTemplate } from "./momentProjection";
import { snapshotWith } from "./testSnapshot";

beforeEach(() => {
  vi.useFakeTimers();
});

// A device whose status answers come from a list, the last one repeated.
function fakeDevice(statuses: Array<string | Error>, present: string | Error = "ACCEPTED") {
  const sent: string[] = [];
  let next = 0;
  const answer = (value: string | Error) => (value instanceof Error ? Promise.reject(value) : Promise.resolve(value));
  const device: MomentDevice = {
    presentMoment: vi.fn((_moment: unknown, token: string) => {
      sent.push(`show ${token}`);
      return answer(present);
    }),
    momentStatus: vi.fn((token: string, cancel = false) => {
      sent.push(`${cancel ? "cancel" : "status"} ${token}`);
      if (cancel) return Promise.resolve("DISMISSED");
      const value = statuses[Math.min(next, statuses.length - 1)];
      next += 1;
      return answer(value);
    }),
  };
  return { device, sent };
}

function setUp(device: MomentDevice) {
  const views: PresentationView[] = [];
  const claimed: string[] = [];
  let ids = 0;
  const presenter = createMomentPresenter({
    device,
    onChange: (view) => views.push(view),
    claimMilestone: (key) => void claimed.push(key),
    newId: () => String(++ids).repeat(32),
  });
  return { presenter, views, claimed, statuses: () => views.map((view) => view.status) };
}

function projection(template: MomentTemplate = 1) {
  return projectMoment({
    momentId: "0f8e6c1a-3b2d-4c5e-9f70-112233445566",
    snapshot: snapshotWith({ focusSeconds: 600 }, { milestoneEvidence: { tasks100: 100, habits7d: 8 } }),
    template,
    primaryMetricKey: "focusSeconds",
    supportingMetricKeys: [],
    themeId: 0,
    privacyOptions: DEFAULT_PRIVACY,
    reducedMotion: false,
    name: "",
  });
}

describe("presenting a moment on the device", () => {
  it("asks for the status once a second until the device lets the card go", async () => {
    const { device, sent } = fakeDevice(["QUEUED", "RENDERED", "EXPIRED"]);
    const { presenter, statuses } = setUp(device);
    const done = presenter.present(projection(), {});
    expect(statuses()).toEqual(["VALIDATED"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses()).toEqual(["VALIDATED", "ACCEPTED"]);
    expect(presenter.active()).toBe(true);
    await vi.advanceTimersByTimeAsync(999);
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(statuses()).toEqual(["VALIDATED", "ACCEPTED", "QUEUED"]);
    await vi.advanceTimersByTimeAsync(5000);
    await done;
    expect(statuses()).toEqual(["VALIDATED", "ACCEPTED", "QUEUED", "RENDERED", "EXPIRED"]);
    const id = "1".repeat(32);
    expect(sent).toEqual([`show ${id}`, `status ${id}`, `status ${id}`, `status ${id}`]);
    expect(presenter.active()).toBe(false);
  });

  it(`stops after ${STATUS_POLLS} answers that do not end the card`, async () => {
    const { device } = fakeDevice(["RENDERED"]);
    const { presenter } = setUp(device);
    const done = presenter.present(projection(), {});
    await vi.advanceTimersByTimeAsync(200_000);
    await done;
    expect(device.momentStatus).toHaveBeenCalledTimes(STATUS_POLLS);
  });

  it.each([
    ["the show line", fakeDevice([], new Error("unsupported"))],
    ["a status question", fakeDevice(["RENDERED", new Error("stale")])],
  ])("ends the card with a message when %s fails", async (_name, { device }) => {
    const { presenter, views } = setUp(device);
    const done = presenter.present(projection(), {});
    await vi.advanceTimersByTimeAsync(3000);
    await done;
    expect(views[views.length - 1]).toEqual({
      status: "DISMISSED",
      message: "Presentation was not confirmed. Check the connection.",
    });
    expect(presenter.active()).toBe(false);
  });

  it("claims the first milestone the card shows, once the device answered", async () => {
    const { device } = fakeDevice([], "DISMISSED");
    const { presenter, claimed } = setUp(device);
    await presenter.present(projection(5), { habits7d: 8, tasks100: 100 });
    expect(claimed).toEqual(["tasks100"]);
    await presenter.present(projection(1), { tasks100: 100 });
    expect(claimed).toEqual(["tasks100"]);
  });

  it("lets a finish end the polling, and ignores the older card's late answers", async () => {
    const { device, sent } = fakeDevice(["RENDERED"]);
    const { presenter, statuses } = setUp(device);
    const first = presenter.present(projection(), {});
    await vi.advanceTimersByTimeAsync(1000);
    const second = presenter.present(projection(), {});
    await vi.advanceTimersByTimeAsync(1000);
    await presenter.finish("en");
    await vi.advanceTimersByTimeAsync(10_000);
    await Promise.all([first, second]);
    const one = "1".repeat(32);
    const two = "2".repeat(32);
    expect(sent).toEqual([`show ${one}`, `status ${one}`, `show ${two}`, `status ${two}`, `cancel ${two}`]);
    expect(statuses().slice(-1)).toEqual(["DISMISSED"]);
  });

  it("says so when the device does not answer the finish", async () => {
    const device: MomentDevice = {
      presentMoment: () => Promise.resolve("RENDERED"),
      momentStatus: (_token, cancel) => (cancel ? Promise.reject(new Error("stale")) : Promise.resolve("RENDERED")),
    };
    const { presenter, views } = setUp(device);
    void presenter.present(projection(), {});
    await vi.advanceTimersByTimeAsync(0);
    await presenter.finish("uz");
    expect(views[views.length - 1]).toEqual({ status: "RENDERED", message: "Qurilma javob bermadi." });
  });
});
