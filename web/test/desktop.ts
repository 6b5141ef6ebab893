// Import this first in a test file whose front-end code must run as inside the program:
//   import { native } from "./desktop";
// ES modules evaluate their imports in order, so the fake program is in place before the
// bridge looks for it.
import { installFakeNative } from "./fakeNative";

export const native = installFakeNative("main");
