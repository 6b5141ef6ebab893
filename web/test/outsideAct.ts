// For tests of code that renders into a React root of its own, outside any tree the test
// renders (a page rehearsed out of sight): that root is let run as in the program, not
// through act(), for the tests of the calling file.
import { afterEach, beforeEach } from "vitest";

export function rootsRunOutsideAct(): void {
  const environment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
  let before: boolean | undefined;
  beforeEach(() => {
    before = environment.IS_REACT_ACT_ENVIRONMENT;
    environment.IS_REACT_ACT_ENVIRONMENT = false;
  });
  afterEach(() => {
    environment.IS_REACT_ACT_ENVIRONMENT = before;
  });
}
