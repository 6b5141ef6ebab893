// The computer's system as the program describes it, for the pages that show it. It does not
// change while the program runs, so it is asked once: a page drawn after the answer starts
// with it instead of being drawn a second time when the answer comes.
import { useEffect, useState } from "react";
import { knownOsInfo, osInfo } from "../core/bridge";
import type { OsInfo } from "../core/commands";

export interface OsInfoSource {
  known(): OsInfo | null;
  ask(): Promise<OsInfo>;
}

const programInfo: OsInfoSource = { known: knownOsInfo, ask: osInfo };

// Null until the program has answered.
export function useOsInfo(source: OsInfoSource = programInfo): OsInfo | null {
  const [info, setInfo] = useState<OsInfo | null>(() => source.known());
  useEffect(() => {
    if (info) return undefined;
    let live = true;
    source.ask().then(
      (answer) => live && setInfo(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
    // Asked once a drawing; a later answer is the same system.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- asked on mounting only.
  }, [source]);
  return info;
}
