// The shape of one language's texts. Each language is a module of its own, loaded when it is
// first drawn (`loadTexts`), so the page compiles only the languages it shows. The Uzbek
// modules name the keys; every other language's area is typed against Uzbek's, so a key
// missing from a language, or one it has more, does not build.

// One area's texts in one language, by their dotted key ("notes.msg.saved").
export type AreaTexts = Readonly<Record<string, string>>;

// Another language's texts of the same area: exactly Uzbek's keys.
export type TextsLike<Uzbek extends AreaTexts> = { readonly [Key in keyof Uzbek]: string };

// The words of a text that carries a count, for each plural category the count falls in
// (numberTables.ts: English one/other, Russian one/few/many, Uzbek one/other).
export type CountForms = Readonly<Partial<Record<Intl.LDMLPluralRule, string>>>;

export interface LanguageTexts {
  // Each area holds whole key prefixes, so no key appears in two of them.
  readonly areas: readonly AreaTexts[];
  // Texts that change their words with their count. The key's text in its area stays the
  // text for any other category and for a lookup without a count.
  readonly counts: Readonly<Record<string, CountForms>>;
}
