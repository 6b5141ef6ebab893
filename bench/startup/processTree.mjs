// A started program's processes: the process and every one descended from it, each with its
// role (the web engine's processes by their --type, the program itself as "main").
import { readFileSync, readdirSync } from "node:fs";

function childrenOf(pid) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  return out;
}

// Parents before their children; a process that ended meanwhile is left out.
export function processTree(root) {
  const processes = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    try {
      const args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
      processes.push({ pid, role: args.find((a) => a.startsWith("--type="))?.slice(7) ?? "main" });
    } catch {
      continue;
    }
    queue.push(...childrenOf(pid));
  }
  return processes;
}
