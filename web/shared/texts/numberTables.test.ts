import { describe, expect, it } from "vitest";
import type { Language } from "./language";
import { pluralCategoryOf, writeNumber, type NumberOptions } from "./numberTables";

const PERCENT: NumberOptions = { style: "percent", maximumFractionDigits: 0 };
const ONE_PLACE: NumberOptions = { maximumFractionDigits: 1 };

// As the engine writes them (Chromium 102); the program test compares many more in the page.
describe("numbers from the program's tables", () => {
  it.each<[Language, number, NumberOptions, string]>([
    ["en", 0, {}, "0"],
    ["en", 1234.5, {}, "1,234.5"],
    ["en", 1234567, {}, "1,234,567"],
    ["en", 12345.678, {}, "12,345.678"],
    ["en", -3, {}, "-3"],
    ["en", 0.25, {}, "0.25"],
    ["en", 1.25, ONE_PLACE, "1.3"],
    ["en", 999.96, ONE_PLACE, "1,000"],
    ["en", -1.5, ONE_PLACE, "-1.5"],
    ["en", 0.005, PERCENT, "1%"],
    ["en", 0.994, PERCENT, "99%"],
    ["en", 0.995, PERCENT, "100%"],
    ["en", 12.345, PERCENT, "1,235%"],
    ["ru", 1234.5, {}, "1\u00a0234,5"],
    ["ru", 1.05, {}, "1,05"],
    ["ru", 1234567, ONE_PLACE, "1\u00a0234\u00a0567"],
    ["ru", 0.5, PERCENT, "50\u00a0%"],
    ["ru", 12.345, PERCENT, "1\u00a0235\u00a0%"],
    ["uz", 12345.678, {}, "12\u00a0345,678"],
    ["uz", 12.05, ONE_PLACE, "12,1"],
    ["uz", 1.5, PERCENT, "150%"],
    ["uz", 0, PERCENT, "0%"],
  ])("%s %d %j reads %j", (language, value, options, text) => {
    expect(writeNumber(value, language, options)).toBe(text);
  });

  it.each([Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY])("leaves %d to the engine", (value) => {
    expect(writeNumber(value, "en", {})).toBeUndefined();
  });
});

describe("plural categories", () => {
  it.each<[Language, number, Intl.LDMLPluralRule]>([
    ["en", 1, "one"],
    ["en", -1, "one"],
    ["en", 0, "other"],
    ["en", 21, "other"],
    ["en", 1.5, "other"],
    ["uz", 1, "one"],
    ["uz", 2, "other"],
    ["ru", 1, "one"],
    ["ru", 101, "one"],
    ["ru", 1001, "one"],
    ["ru", -21, "one"],
    ["ru", 11, "many"],
    ["ru", 111, "many"],
    ["ru", 12, "many"],
    ["ru", 104, "few"],
    ["ru", 114, "many"],
    ["ru", 0, "many"],
    ["ru", 2.5, "other"],
  ])("%s %d is %s", (language, count, category) => {
    expect(pluralCategoryOf(language, count)).toBe(category);
  });
});
