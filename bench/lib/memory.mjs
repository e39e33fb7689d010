// Memory of the program's processes, read from /proc. RSS summed over several
// processes counts each shared page (libraries, shared buffers) once per
// process that maps it, so every figure comes with PSS beside it: each shared
// page split between the processes that map it, which sums honestly.
import { readdirSync, readFileSync } from "node:fs";

const PROGRAM = /^(vellumbird|WebKitWebProces|WebKitNetworkPr|WebKitGPUProces)/;

/** RSS, PSS and private anonymous memory of one process in KiB, or null once it has ended. */
export function processMemory(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) =>
      Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0);
    return { rss: field("Rss"), pss: field("Pss"), anon: field("Pss_Anon") };
  } catch {
    return null;
  }
}

/** The pids of the program's processes started with an environment holding `marker`, by process name. */
export function programProcesses(marker) {
  const found = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const comm = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      if (
        PROGRAM.test(comm) &&
        readFileSync(`/proc/${pid}/environ`, "latin1").includes(marker)
      )
        found.push({ pid, comm });
    } catch {
      // The process ended while it was read, or is another user's.
    }
  }
  return found;
}

/** Memory of every process of the program (see programProcesses), summed and per process name, in MiB. */
export function programMemory(marker) {
  const total = { rss: 0, pss: 0 };
  const each = {};
  for (const { pid, comm } of programProcesses(marker)) {
    const memory = processMemory(pid);
    if (!memory) continue;
    const rss = memory.rss / 1024;
    const pss = memory.pss / 1024;
    total.rss += rss;
    total.pss += pss;
    each[comm] = {
      rss: (each[comm]?.rss ?? 0) + rss,
      pss: (each[comm]?.pss ?? 0) + pss,
    };
  }
  return { ...total, each };
}
