// Only this folder reaches `invoke`: the rest of the front end runs host
// commands through the typed functions built on commands.ts. The test doubles
// of src/testing stand in for `invoke` and so name it too.

import { describe, expect, it } from "vitest";

const sources = import.meta.glob<string>(["/src/**/*.ts", "/src/**/*.tsx"], {
  query: "?raw",
  import: "default",
  eager: true,
});

const ALLOWED = ["/src/host/", "/src/testing/"];
const HOST_ENTRY = ["/src/host", "/src/host/index", "/src/host/index.ts"];

function resolve(file: string, specifier: string): string {
  if (!specifier.startsWith(".")) return specifier;
  const parts = file.split("/").slice(0, -1);
  for (const part of specifier.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== ".") parts.push(part);
  }
  return parts.join("/");
}

/** The lines of `text` (a file at `file`) that bring the host's `invoke` into it. */
function invokeImports(file: string, text: string): string[] {
  const found: string[] = [];
  const statements = /\b(?:import|export)\s+(?:type\s+)?([^;]*?)\s*from\s*["']([^"']+)["']/g;
  for (const [statement, clause = "", specifier = ""] of text.matchAll(statements)) {
    if (!HOST_ENTRY.includes(resolve(file, specifier))) continue;
    if (/\binvoke\b|\*\s+as\b/.test(clause)) found.push(statement.replace(/\s+/g, " "));
  }
  for (const [statement, specifier = ""] of text.matchAll(/\bimport\(\s*["']([^"']+)["']\s*\)/g)) {
    if (HOST_ENTRY.includes(resolve(file, specifier))) found.push(statement);
  }
  return found;
}

describe("the host's invoke", () => {
  it.each<[string, string, boolean]>([
    ["a named import", `import { invoke } from "../host";`, true],
    [
      "a renamed import beside others, over lines",
      `import {\n  listen,\n  invoke as call,\n} from "../../src/host/index";`,
      true,
    ],
    ["a namespace import", `import * as host from "../host";`, true],
    ["a re-export", `export { invoke } from "../host";`, true],
    ["a dynamic import", `const host = await import("../host");`, true],
    ["another name from the host", `import { listen, type HostEvent } from "../host";`, false],
    ["a typed wrapper", `import { desktop } from "../host/desktop";`, false],
    ["an invoke of another module", `import { invoke } from "./invoke";`, false],
  ])("is found in %s: %j", (_, text, found) => {
    expect(invokeImports("/src/workspaces/view.ts", text).length > 0).toBe(found);
  });

  it("is imported by no module outside the host folder and the test doubles", () => {
    const files = Object.keys(sources);
    expect(files).toContain("/src/workspaces/completionRun.ts");
    const offences = files
      .filter((file) => !ALLOWED.some((folder) => file.startsWith(folder)))
      .flatMap((file) => invokeImports(file, sources[file] ?? "").map((line) => `${file}: ${line}`));
    expect(offences).toEqual([]);
  });
});
