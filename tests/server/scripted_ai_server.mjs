// Starts the scripted AI server as a process of its own, for the end-to-end
// tests: `scripted-ai-server`, built beside the vellumbird binary.
//
//   const ai = await startScriptedAiServer({ scenario });   // scenario: see scenario_json.h
//   const other = await startScriptedAiServer({ host: "127.0.0.2" });   // another host, for redirects
//   ... point the app's endpoint at ai.url ...
//   const sent = await ai.requests();   // [{method, path, headers: [[name, value]], body, ...}]
//   await ai.stop();
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

export async function startScriptedAiServer({ binary, scenario, host } = {}) {
  const executable =
    binary ?? (process.env.VELLUMBIRD_BIN && join(dirname(process.env.VELLUMBIRD_BIN), "scripted-ai-server"));
  if (!executable) throw new Error("name the scripted-ai-server binary, or set VELLUMBIRD_BIN beside it");
  const child = spawn(executable, host ? ["--host", host] : [], { stdio: ["ignore", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const firstLine = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      lines.close();
      resolve(line);
    });
    child.once("error", reject);
    exited.then((code) => reject(new Error(`scripted-ai-server ended (${code}) before listening`)));
  });
  const { url } = JSON.parse(firstLine);

  const server = {
    url,
    /** Replaces the scenario. */
    async setScenario(next) {
      const response = await fetch(`${url}/__scripted/scenario`, { method: "PUT", body: JSON.stringify(next) });
      if (!response.ok) throw new Error(`scenario refused: ${await response.text()}`);
    },
    /** Every request received so far (control requests excepted). */
    async requests() {
      return (await fetch(`${url}/__scripted/requests`)).json();
    },
    /** Forgets the requests and starts every path's replies again. */
    async reset() {
      await fetch(`${url}/__scripted/reset`, { method: "POST" });
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
    },
  };
  if (scenario) await server.setScenario(scenario);
  return server;
}
