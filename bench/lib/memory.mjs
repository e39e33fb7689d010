// Memory of the program's processes, read from /proc. RSS summed over several
// processes counts each shared page (libraries, shared buffers) once per
// process that maps it, so every figure comes with PSS beside it: each shared
// page split between the processes that map it, which sums honestly.
import { readdirSync, readFileSync } from "node:fs";

const PROGRAM = /^(vellumbird|WebKitWebProces|WebKitNetworkPr|WebKitGPUProces)/;

const field = (text, name) =>
  Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(text)?.[1] ?? 0);

/**
 * RSS, PSS and private anonymous memory of one process in KiB, or null once it
 * has ended; with where its RSS sits: anonymous (heaps), file-backed (libraries,
 * mapped files) and shared memory (buffers shared with the display or another
 * process).
 */
export function processMemory(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    return {
      rss: field(rollup, "Rss"),
      pss: field(rollup, "Pss"),
      anon: field(rollup, "Pss_Anon"),
      rssAnon: field(status, "RssAnon"),
      rssFile: field(status, "RssFile"),
      rssShmem: field(status, "RssShmem"),
    };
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

/**
 * Memory of every process of the program (see programProcesses), summed and per
 * process name, in MiB; each name's RSS also split into anon, file and shmem.
 */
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
    const sum = (key, value) => (each[comm]?.[key] ?? 0) + value / 1024;
    each[comm] = {
      rss: sum("rss", memory.rss),
      pss: sum("pss", memory.pss),
      anon: sum("anon", memory.rssAnon),
      file: sum("file", memory.rssFile),
      shmem: sum("shmem", memory.rssShmem),
    };
  }
  return { ...total, each };
}
