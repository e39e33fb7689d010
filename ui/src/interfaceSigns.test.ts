// No sign of the interface may need a colour-emoji font: where none is
// installed it draws as an empty box. Signs are lucide-react icons instead.
// Characters that fonts draw as text by default (☑, →) are fine.

import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { expect, it } from "vitest";

const SOURCE = join(import.meta.dirname);
const NEEDS_EMOJI_FONT = /\p{Emoji_Presentation}|\uFE0F/gu;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === "testing" ? [] : sourceFiles(path);
    return /\.(tsx?|json|css|html)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

it("the page's sources hold no character that needs an emoji font", () => {
  const found = sourceFiles(SOURCE).flatMap((path) =>
    [...readFileSync(path, "utf8").matchAll(NEEDS_EMOJI_FONT)].map(
      (match) => `${relative(SOURCE, path)}: U+${match[0].codePointAt(0)?.toString(16).toUpperCase()}`,
    ),
  );
  expect(found).toEqual([]);
});
