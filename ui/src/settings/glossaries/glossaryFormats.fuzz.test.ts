// Seeded mutation testing of the glossary import: file bytes built from the
// characters the formats treat specially, and exports of random glossaries
// with random edits, are read as a file is read on import. Whatever a file
// holds, CSV import never throws and JSON import throws only its parse error;
// whatever is read exports, imports again to the same terms, and exports
// again to the same file. Runs for FUZZ_SECONDS (1 by default) per format;
// a failure names the seed and the file so it can be kept as a fixed case.
import { describe, expect, it } from "vitest";
import type { GlossaryTerm } from "../../state/glossaries/initialState";
import { seededRandom } from "../../testing/seededRandom";
import {
  decodeGlossaryFile,
  glossaryFileText,
  GlossaryParseError,
  parseGlossaryFile,
  type GlossaryFileForm,
} from "./glossaryFormats";

// Vitest runs in Node; the page's type set has no `process`.
const env = (globalThis as { process?: { env: Record<string, string | undefined> } }).process?.env ?? {};
const seconds = Number(env.FUZZ_SECONDS ?? "1");
const firstSeed = Number(env.FUZZ_SEED ?? "1");

// Texts that mean something to one of the formats or to the decoder.
const pieces = [
  '"',
  '""',
  ",",
  "\n",
  "\r",
  "\r\n",
  " ",
  "\t",
  "\u3000",
  "\u00a0",
  "\u0085",
  "\uFEFF",
  "'",
  "'=",
  "=",
  "+",
  "-",
  "@",
  "a",
  "Z",
  "合同",
  "🦉",
  "\\",
  "\\u0000",
  "\\ud800",
  '\\"',
  "{",
  "}",
  "[",
  "]",
  ":",
  '"src"',
  '"tgt"',
  '"note"',
  "null",
  "true",
  "0",
  "-0",
  "1e400",
  "__proto__",
];

type Random = () => number;
const below = (random: Random, n: number) => Math.floor(random() * n);
const pick = <T>(random: Random, items: readonly T[]): T => items[below(random, items.length)] as T;

function randomText(random: Random, most: number): string {
  let text = "";
  for (let n = below(random, most + 1); n > 0; n -= 1) text += pick(random, pieces);
  return text;
}

function randomTerms(random: Random): GlossaryTerm[] {
  return Array.from({ length: below(random, 5) }, () =>
    random() < 0.2
      ? { src: randomText(random, 4), tgt: randomText(random, 4), note: pick(random, [1, "x", null, [2], { a: true }]) }
      : { src: randomText(random, 4), tgt: randomText(random, 4) },
  );
}

// A few edits: insert, delete or replace a stretch of the text.
function mutate(random: Random, text: string): string {
  let out = text;
  for (let n = 1 + below(random, 4); n > 0; n -= 1) {
    const at = below(random, out.length + 1);
    const cut = below(random, 4);
    switch (below(random, 3)) {
      case 0:
        out = out.slice(0, at) + pick(random, pieces) + out.slice(at);
        break;
      case 1:
        out = out.slice(0, at) + out.slice(at + cut);
        break;
      default:
        out = out.slice(0, at) + pick(random, pieces) + out.slice(at + cut);
    }
  }
  return out;
}

const encoder = new TextEncoder();

// File bytes: mostly UTF-8, sometimes behind a UTF-16 byte-order mark, sometimes with a byte changed.
function fileBytes(random: Random, text: string): Uint8Array {
  let bytes = encoder.encode(text);
  const mark = below(random, 8);
  if (mark === 0) bytes = new Uint8Array([0xff, 0xfe, ...bytes]);
  if (mark === 1) bytes = new Uint8Array([0xfe, 0xff, ...bytes]);
  if (mark === 2 && bytes.length > 0) bytes[below(random, bytes.length)] = below(random, 256);
  return bytes;
}

function randomFile(random: Random, form: GlossaryFileForm): Uint8Array {
  const text = random() < 0.3 ? randomText(random, 30) : mutate(random, glossaryFileText(form, randomTerms(random)));
  return fileBytes(random, text);
}

const fileName = (form: GlossaryFileForm) => (form === "json" ? "g.json" : "g.csv");

// What the import does with a file: the terms, or the parse error (anything else is thrown on).
function importFile(form: GlossaryFileForm, bytes: Uint8Array): GlossaryTerm[] | GlossaryParseError {
  try {
    return parseGlossaryFile(fileName(form), decodeGlossaryFile(bytes));
  } catch (error) {
    if (form === "json" && error instanceof GlossaryParseError) return error;
    throw error;
  }
}

const pairs = (terms: readonly GlossaryTerm[]) => terms.map(({ src, tgt }) => [src, tgt]);

describe.each<GlossaryFileForm>(["csv", "json"])("glossary import of mutated %s files", (form) => {
  it(
    `fails only as documented, and what it reads survives export and import (${seconds} s)`,
    () => {
      const end = Date.now() + seconds * 1000;
      // The first files are the same in every run, however fast the machine.
      const firstFiles = 500;
      let files = 0;
      let readOfFirst = 0;
      for (let seed = firstSeed; files < firstFiles || Date.now() < end; seed += 1) {
        const random = seededRandom(seed);
        const bytes = randomFile(random, form);
        const where = `seed ${seed}, file ${JSON.stringify(new TextDecoder().decode(bytes))}`;
        files += 1;
        const terms = importFile(form, bytes);
        if (terms instanceof GlossaryParseError) continue;
        if (files <= firstFiles) readOfFirst += 1;
        // Numbers and the like in further members take JSON's own form once
        // (1e400 becomes null): the exported file is the fixed point.
        const exported = glossaryFileText(form, terms);
        const again = importFile(form, encoder.encode(exported));
        expect(again instanceof GlossaryParseError ? again : pairs(again), where).toEqual(pairs(terms));
        expect(glossaryFileText(form, again as GlossaryTerm[]), where).toBe(exported);
      }
      // Enough of them must be read, or the run checks nothing but refusals.
      expect(readOfFirst).toBeGreaterThan(firstFiles / 50);
    },
    (seconds + 10) * 1000,
  );
});
