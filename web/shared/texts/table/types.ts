// One row of the texts table: the same text in Uzbek, English and Russian, in that order.
export type TextRow = readonly [uz: string, en: string, ru: string];

export type TextRows = Readonly<Record<string, TextRow>>;
