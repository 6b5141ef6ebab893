// One moment card on the device at a time: show it, follow its status once a second until the
// device lets it go, and finish it on request. A newer presentation or a finish makes every
// late answer of the older one count for nothing.
import { MILESTONES, type Milestone } from "../journal/public";
import { isFinalStatus, newPresentationId } from "./deviceMoment";
import type { MomentProjection } from "./momentProjection";
import { ReportText } from "./reportText";

export const STATUS_POLLS = 125;
export const STATUS_POLL_MS = 1000;

// The device session's moment operations; every failure is thrown.
export interface MomentDevice {
  presentMoment(moment: unknown, token: string): Promise<string>;
  momentStatus(token: string, cancel?: boolean): Promise<string>;
}

export interface PresentationView {
  status: string | null;
  message: string | null;
}

export interface MomentPresenterOptions {
  device: MomentDevice;
  onChange(view: PresentationView): void;
  // Records the first showing of a milestone card.
  claimMilestone(key: Milestone): void;
  wait?: (ms: number) => Promise<void>;
  newId?: () => string;
}

export interface MomentPresenter {
  present(projection: MomentProjection, evidence: Partial<Record<Milestone, number>>): Promise<void>;
  finish(language: string): Promise<void>;
  // An id was issued and the device has not let the card go.
  active(): boolean;
}

function realWait(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function createMomentPresenter(options: MomentPresenterOptions): MomentPresenter {
  const wait = options.wait ?? realWait;
  const newId = options.newId ?? newPresentationId;
  let current: string | null = null;
  let issued = false;
  let view: PresentationView = { status: null, message: null };

  function show(next: PresentationView): void {
    view = next;
    options.onChange(view);
  }

  async function follow(id: string, projection: MomentProjection, evidence: Partial<Record<Milestone, number>>): Promise<void> {
    let status = await options.device.presentMoment(projection, id);
    if (current !== id) return;
    show({ status, message: null });
    if (projection.template === 5) {
      const milestone = MILESTONES.find((key) => evidence[key] !== undefined);
      if (milestone) options.claimMilestone(milestone);
    }
    for (let poll = 0; poll < STATUS_POLLS && !isFinalStatus(status); poll += 1) {
      await wait(STATUS_POLL_MS);
      if (current !== id) return;
      status = await options.device.momentStatus(id);
      if (current !== id) return;
      show({ status, message: null });
    }
  }

  return {
    async present(projection, evidence) {
      const id = newId();
      current = id;
      issued = true;
      show({ status: "VALIDATED", message: null });
      try {
        await follow(id, projection, evidence);
      } catch {
        if (current !== id) return;
        const report = new ReportText(projection.language);
        show({
          status: "DISMISSED",
          message: report.text(
            "Ko'rsatish tasdiqlanmadi. Ulanishni tekshiring.",
            "Presentation was not confirmed. Check the connection.",
            "Показ не подтверждён. Проверьте подключение.",
          ),
        });
      }
    },
    async finish(language) {
      const id = current;
      current = null;
      if (id === null) return;
      try {
        show({ status: await options.device.momentStatus(id, true), message: null });
      } catch {
        const report = new ReportText(language);
        show({ ...view, message: report.text("Qurilma javob bermadi.", "The device did not respond.", "Устройство не ответило.") });
      }
    },
    active: () => issued && view.status !== null && !isFinalStatus(view.status),
  };
}
