import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { OsInfo } from "../core/commands";
import { waitFor } from "../test/patience";
import { useOsInfo, type OsInfoSource } from "./osInfo";

const info: OsInfo = {
  platform: "linux",
  name: "Debian GNU/Linux 12 (bookworm)",
  build: 0,
  windows11: false,
  hostname: "desk",
  arch: "x86_64",
  material: false,
};

// A source that answers or refuses as told, and notes each ask.
function source(known: OsInfo | null, answer: OsInfo | Error) {
  const asked: string[] = [];
  const from: OsInfoSource = {
    known: () => known,
    ask: () => {
      asked.push("ask");
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    },
  };
  return { asked, from };
}

function Shown({ from, draws }: { from: OsInfoSource; draws: string[] }) {
  const shown = useOsInfo(from);
  draws.push(shown?.name ?? "unknown");
  return <p>{shown?.name ?? "unknown"}</p>;
}

describe("useOsInfo", () => {
  it.each([
    // already answered: drawn with it at once, once, and not asked again
    ["known", info, info, [info.name], []],
    // not yet: drawn without, asked, drawn again with the answer
    ["not yet known", null, info, ["unknown", info.name], ["ask"]],
    // refused: stays without, and is not drawn again
    ["refused", null, new Error("OS_INFO_FAILED"), ["unknown"], ["ask"]],
  ])("%s", async (_, known, answer, drawn, asks) => {
    const { asked, from } = source(known, answer);
    const draws: string[] = [];
    render(<Shown from={from} draws={draws} />);
    await waitFor(() => expect(screen.getByText(drawn.at(-1)!)).toBeTruthy());
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(draws).toEqual(drawn);
    expect(asked).toEqual(asks);
  });
});
