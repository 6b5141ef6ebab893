// A loader of the texts whose loads finish when the test says: the languages named at the
// start are there at once, any other is loaded by `finish` or fails by `fail`.
import { vi } from "vitest";
import type { Language } from "../shared/texts/language";
import type { TextLoading } from "../shared/texts/textTable";

export function slowTexts(...loaded: Language[]) {
  const ready = new Set<Language>(loaded);
  const pending = new Map<Language, { resolve(): void; reject(error: Error): void }>();
  const texts = {
    loaded: (language: Language) => ready.has(language),
    load: vi.fn(
      (language: Language) =>
        new Promise<void>((resolve, reject) => {
          if (ready.has(language)) return resolve();
          pending.set(language, {
            resolve: () => {
              ready.add(language);
              resolve();
            },
            reject,
          });
        }),
    ),
  } satisfies TextLoading;
  // Resolves once what waited for the load has run.
  const finish = async (language: Language) => {
    pending.get(language)?.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const fail = (language: Language) => pending.get(language)?.reject(new Error(`no ${language} texts`));
  return { texts, finish, fail };
}
