// The tests' StatusNotifierItem host (sni_watcher, built beside the binary)
// on a session bus, as a desktop panel would run one: what it has said so
// far, and its answers to the commands it takes on standard input.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { stopProcess, until } from "./harness.js";

const SNI_WATCHER = join(dirname(process.env.VELLUMBIRD_BIN), "sni_watcher");

/** Starts the watcher with `env` (its DISPLAY and DBUS_SESSION_BUS_ADDRESS) and waits until it is ready. */
export async function startTrayWatcher(env) {
  const child = spawn(SNI_WATCHER, [], { env, stdio: ["pipe", "pipe", "inherit"] });
  let said = "";
  child.stdout.on("data", (d) => (said += d));
  await until("the watcher", () => said.includes("ready"));
  return {
    /** Everything the watcher has printed so far. */
    said: () => said,
    /** Sends `command` and waits for the answer line starting with `answer`. */
    async panel(command, answer) {
      const before = said.length;
      child.stdin.write(`${command}\n`);
      let line = "";
      await until(`the watcher's answer to ${command}`, () => {
        line = said.slice(before).split("\n").find((l) => l.startsWith(answer)) ?? "";
        return line !== "";
      });
      return line;
    },
    stop: () => stopProcess(child),
  };
}
