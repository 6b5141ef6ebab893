// Import this first in a test of the quick-note window's page: the page then runs as the
// program's window "quicknote".
import { installFakeNative } from "./fakeNative";

export const native = installFakeNative("quicknote");
