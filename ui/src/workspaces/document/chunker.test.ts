import { describe, expect, it } from "vitest";
import { splitTextIntoChunks } from "./chunker";
import { seededRandom } from "../../testing/seededRandom";

const lengths = (chunks: string[]) => chunks.map((chunk) => chunk.length);
const han = (n: number) => "文".repeat(n);
const latin = (n: number) => "a".repeat(n);

describe("splitTextIntoChunks", () => {
  it("returns a text within the limit whole and untrimmed, even when empty", () => {
    expect(splitTextIntoChunks("")).toEqual([""]);
    expect(splitTextIntoChunks("  x \n")).toEqual(["  x \n"]);
    const exact = `${latin(500)}\n\n${latin(498)}`;
    expect(splitTextIntoChunks(exact)).toEqual([exact]);
    // One unit more and the cascade cuts at the blank line.
    expect(splitTextIntoChunks(`${exact}a`)).toEqual([latin(500), `${latin(498)}a`]);
  });

  it("packs whole paragraphs greedily, joined by a blank line", () => {
    const six = Array.from({ length: 6 }, () => han(400)).join("\n\n");
    expect(six.length).toBe(2410);
    expect(lengths(splitTextIntoChunks(six))).toEqual([802, 802, 802]);

    const four = Array.from({ length: 4 }, () => han(300)).join("\n\n");
    const chunks = splitTextIntoChunks(four);
    expect(lengths(chunks)).toEqual([904, 300]);
    expect(chunks[0]).toBe(Array.from({ length: 3 }, () => han(300)).join("\n\n"));
  });

  it("joins paragraphs parted by a run of blank lines with one blank line", () => {
    // Empty paragraphs between the separators are dropped, so the chunk is not a slice of the text.
    const text = `${han(400)}\n\n\n\n\n\n${han(400)}\n\n${han(400)}`;
    expect(splitTextIntoChunks(text)).toEqual([`${han(400)}\n\n${han(400)}`, han(400)]);
    const spaced = `${latin(300)}\n\n\n\n${latin(300)}\n\n${latin(300)}\n\n${latin(300)}`;
    expect(splitTextIntoChunks(spaced)).toEqual([[300, 300, 300].map(latin).join("\n\n"), latin(300)]);
  });

  it("keeps a sentence's closing mark with it", () => {
    const sentence = `${han(299)}。`;
    const chunks = splitTextIntoChunks(sentence.repeat(5));
    expect(chunks).toEqual([sentence.repeat(3), sentence.repeat(2)]);
  });

  it("cuts text without any separator hard at the limit", () => {
    expect(lengths(splitTextIntoChunks(han(1200)))).toEqual([1000, 200]);
  });

  it("splits an over-long paragraph alone and never merges its tail with the next one", () => {
    const lines = Array.from({ length: 4 }, () => han(299)).join("\n"); // 1199 units
    const chunks = splitTextIntoChunks(`${lines}\n\n${han(100)}`);
    expect(lengths(chunks)).toEqual([899, 299, 100]);
    expect(chunks[2]).toBe(han(100));
  });

  it("cuts a run of words at spaces, dropping the space at the cut", () => {
    const words = Array.from({ length: 300 }, (_, i) => `w${String(i).padStart(3, "0")}`).join(" "); // 1499 units
    const chunks = splitTextIntoChunks(words);
    expect(lengths(chunks)).toEqual([999, 499]);
    expect(chunks.join(" ")).toBe(words);
    expect(chunks.every((chunk) => !chunk.startsWith(" ") && !chunk.endsWith(" ") && !chunk.includes("  "))).toBe(true);
  });

  it("counts decimal points as sentence ends", () => {
    const text = `${latin(998)}3.14${latin(10)}`;
    expect(splitTextIntoChunks(text)).toEqual([`${latin(998)}3.`, `14${latin(10)}`]);
  });

  it("counts UTF-16 code units and never parts a surrogate pair", () => {
    const text = `a${"😀".repeat(600)}`; // 1201 units; the 1000th cut would fall inside a pair
    const chunks = splitTextIntoChunks(text);
    expect(lengths(chunks)).toEqual([999, 202]);
    expect(chunks.join("")).toBe(text);
  });
});

const TOKENS = [
  "文",
  "字",
  "translation",
  "ok",
  " ",
  "  ",
  "\n",
  "\n\n",
  "\n\n\n",
  "。",
  "！",
  "？",
  ".",
  "!",
  "?",
  "，",
  ",",
  "😀",
  "𠀀",
  "\t",
  "3.14",
  "e.g.",
];

/** Whether the chunks, in order, are the text with only line feeds and spaces taken out. */
function rejoinsToText(text: string, chunks: string[]): boolean {
  const joined = chunks.join("");
  let j = 0;
  for (let i = 0; i < text.length; i += 1) {
    if (j < joined.length && text[i] === joined[j]) j += 1;
    else if (text[i] !== "\n" && text[i] !== " ") return false;
  }
  return j === joined.length;
}

describe("splitTextIntoChunks over random mixed texts", () => {
  it("keeps every chunk within the limit, loses nothing but cut separators, and never parts a pair", () => {
    const random = seededRandom(20261215);
    for (let round = 0; round < 400; round += 1) {
      const limit = 2 + Math.floor(random() * 120);
      const count = Math.floor(random() * 400);
      const text = Array.from({ length: count }, () => TOKENS[Math.floor(random() * TOKENS.length)]).join("");
      const chunks = splitTextIntoChunks(text, limit);
      const context = JSON.stringify({ round, limit, text });
      for (const chunk of chunks) {
        expect(chunk.length, context).toBeLessThanOrEqual(limit);
        if (text.length > limit) expect(chunk, context).not.toBe("");
        expect(/^[\udc00-\udfff]|[\ud800-\udbff]$/.test(chunk), context).toBe(false);
      }
      expect(rejoinsToText(text, chunks), context).toBe(true);
    }
  });
});
