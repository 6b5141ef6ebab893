import { readdirSync } from "node:fs";
import path from "node:path";

// The feature folders below `web`, read from the tree rather than from the lint's list, so that
// a feature the list misses still comes to the tests that go through every feature.
export function featureFolders(web: string): string[] {
  return [
    "device",
    "cloud",
    "guard",
    ...readdirSync(path.join(web, "productivity"), { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .map((entry) => `productivity/${entry.name}`)
      .sort(),
  ];
}
