// The onboarding document: where the first-run setup stands, kept so that an interrupted
// setup resumes at the same step.
import { isLanguage, type Language } from "../../shared/texts/language";
import { isRecord } from "../../shared/storedValue";
import type { KvDocumentClient } from "../../core/documents";

export const ONBOARDING_DOCUMENT = "qorvex.native.onboarding.v1";

export const ONBOARDING_STEPS = [
  "welcome",
  "userName",
  "language",
  "connectDevice",
  "testDevice",
  "habits",
  "complete",
] as const;

export type OnboardingStep = (typeof ONBOARDING_STEPS)[number];

export interface OnboardingState {
  onboardingCompleted: boolean;
  currentStep: OnboardingStep;
  // Read only, as a fallback for the name field.
  userName: string | null;
  fullName: string | null;
  // The installation id stored when the full name was last set; null when there was none.
  profileInstallationID: string | null;
  selectedLanguage: Language;
  connectedDeviceId: string | null;
  habitsConfigured: boolean;
  completedAt: number | null;
  skippedDeviceConnection: boolean;
  createdAt: number;
  updatedAt: number;
}

export function isOnboardingStep(value: unknown): value is OnboardingStep {
  return (ONBOARDING_STEPS as readonly unknown[]).includes(value);
}

export function stepIndex(step: OnboardingStep): number {
  return ONBOARDING_STEPS.indexOf(step);
}

// "welcome" is its own previous step.
export function previousStep(step: OnboardingStep): OnboardingStep {
  return ONBOARDING_STEPS[Math.max(0, stepIndex(step) - 1)];
}

export function defaultOnboardingState(language: Language, now: number): OnboardingState {
  return {
    onboardingCompleted: false,
    currentStep: "welcome",
    userName: null,
    fullName: null,
    profileInstallationID: null,
    selectedLanguage: language,
    connectedDeviceId: null,
    habitsConfigured: false,
    completedAt: null,
    skippedDeviceConnection: false,
    createdAt: now,
    updatedAt: now,
  };
}

// Stored members are laid over the defaults; members this program does not know stay in the
// document, and a step or language it does not know falls back.
export function readOnboardingState(stored: unknown, language: Language, now: number): OnboardingState {
  const base = defaultOnboardingState(language, now);
  if (!isRecord(stored)) return base;
  const state: Record<string, unknown> = { ...base, ...stored };
  for (const [name, kind] of Object.entries(memberKinds)) {
    if (!fits(state[name], kind)) state[name] = base[name as keyof OnboardingState];
  }
  if (!isOnboardingStep(state.currentStep)) state.currentStep = "welcome";
  if (!isLanguage(state.selectedLanguage)) state.selectedLanguage = language;
  return state as unknown as OnboardingState;
}

// The onboarding document as stored, laid over the defaults.
export function loadOnboardingState(
  documents: Pick<KvDocumentClient, "load">,
  language: Language,
  now: number,
): OnboardingState {
  return readOnboardingState(documents.load(ONBOARDING_DOCUMENT, () => null as unknown, (value) => value), language, now);
}

// Where the setup stands for the start, which must know before the onboarding store and its
// code are there: complete, at its welcome step (a new home), or resumed at a later step.
export type SetupOpening = "complete" | "welcome" | "resumed";

export function openingOf({ onboardingCompleted, currentStep }: OnboardingState): SetupOpening {
  if (onboardingCompleted) return "complete";
  return currentStep === "welcome" ? "welcome" : "resumed";
}

export function setupOpening(documents: Pick<KvDocumentClient, "load">): SetupOpening {
  return openingOf(loadOnboardingState(documents, "uz", 0));
}

export function setupComplete(documents: Pick<KvDocumentClient, "load">): boolean {
  return setupOpening(documents) === "complete";
}

type MemberKind = "boolean" | "string" | "number" | "string?" | "number?";

const memberKinds: Record<keyof OnboardingState, MemberKind> = {
  onboardingCompleted: "boolean",
  currentStep: "string",
  userName: "string?",
  fullName: "string?",
  profileInstallationID: "string?",
  selectedLanguage: "string",
  connectedDeviceId: "string?",
  habitsConfigured: "boolean",
  completedAt: "number?",
  skippedDeviceConnection: "boolean",
  createdAt: "number",
  updatedAt: "number",
};

// A stored member of the wrong type takes its default.
function fits(value: unknown, kind: MemberKind): boolean {
  if (value === null) return kind.endsWith("?");
  const type = kind.replace("?", "");
  if (type === "number") return typeof value === "number" && Number.isFinite(value);
  return typeof value === type;
}
