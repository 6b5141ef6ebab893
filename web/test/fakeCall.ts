// Hands a fake command runner to code that takes the bridge's `call`. The fake sees every
// command as a name and an argument object; what it answers is the test's business.
import type { CallCommand, CommandArgs } from "../core/bridge";

export function asCall(fake: (command: string, args?: CommandArgs) => Promise<unknown>): CallCommand {
  return fake as CallCommand;
}
