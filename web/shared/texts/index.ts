// Public module of the texts: the three languages, the texts table with its lookup and
// placeholder rules, and number and date formatting in the interface language.

export {
  DEFAULT_LANGUAGE,
  LANGUAGES,
  LANGUAGE_NAMES,
  LOCALE_TAGS,
  detectLanguage,
  isLanguage,
  pickByLanguage,
  type Language,
  type LanguageSource,
} from "./language";
export { formatText, type TextArgument } from "./format";
export {
  TEXT_TABLE,
  isTextKey,
  lookupText,
  translate,
  type TextKey,
  type TextRow,
  type TextTable,
} from "./textTable";
export {
  UZBEK_MONTHS,
  UZBEK_SHORT_MONTHS,
  UZBEK_SHORT_WEEKDAYS,
  UZBEK_WEEKDAYS,
  capitalizeFirst,
  dateFormatter,
  formatDate,
  formatNumber,
  formatTime,
  uzbekDatesSupported,
  type DateFormatter,
  type DateOptions,
} from "./dates";
