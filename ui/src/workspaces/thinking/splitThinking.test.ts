import { describe, expect, it } from "vitest";
import { splitThinking } from "./splitThinking";

const prefixes = (text: string) => Array.from({ length: text.length + 1 }, (_, n) => text.slice(0, n));

describe("a finished text", () => {
  it.each<[string, string, boolean, { answer: string; thinking: string; implicitOpen?: boolean }]>([
    ["no tags", "Bonjour", false, { answer: "Bonjour", thinking: "" }],
    ["one block", "<think>plan</think>\n\nBonjour", false, { answer: "Bonjour", thinking: "plan" }],
    ["a block in the middle", "A <think>x</think>B", false, { answer: "A B", thinking: "x" }],
    ["two blocks", "<think>a</think>B<think>c</think>D", false, { answer: "BD", thinking: "ac" }],
    [
      "a lone closing tag",
      "plan\n</think>\n\nBonjour",
      false,
      { answer: "Bonjour", thinking: "plan\n", implicitOpen: true },
    ],
    [
      "a nested block: the outer closing tag is a lone one, so all before it was thinking",
      "<think>a<think>b</think>C</think>D",
      false,
      { answer: "D", thinking: "a<think>bC", implicitOpen: true },
    ],
    ["an unclosed block", "Hi <think>still", false, { answer: "Hi ", thinking: "still" }],
    ["a tag cut at the end is text at the end", "Use <thi", false, { answer: "Use <thi", thinking: "" }],
    ["an implicit opener that closes", "plan</think>Bonjour", true, { answer: "Bonjour", thinking: "plan" }],
    [
      "an implicit opener that opens itself",
      " <think>plan</think>Bonjour",
      true,
      { answer: "Bonjour", thinking: "plan" },
    ],
    ["an implicit opener that did not think", "Bonjour", true, { answer: "Bonjour", thinking: "" }],
  ])("%s", (_, text, opensImplicitly, expected) => {
    expect(splitThinking(text, opensImplicitly, true)).toEqual({
      inThinking: false,
      implicitOpen: false,
      ...expected,
      ...(text.endsWith("still") ? { inThinking: true } : {}),
    });
  });
});

describe("a growing text", () => {
  const tagged = "<think>weigh the terms</think>\n\nLe chat dort.";
  it.each(prefixes(tagged))("never shows thinking or a piece of a tag in the answer: %j", (prefix) => {
    const { answer, thinking } = splitThinking(prefix);
    expect("Le chat dort.".startsWith(answer)).toBe(true);
    expect("weigh the terms".startsWith(thinking)).toBe(true);
  });

  it("is thinking while the block is open, and answering once it closed", () => {
    expect(splitThinking("<think>weigh").inThinking).toBe(true);
    expect(splitThinking("<think>weigh</thi").inThinking).toBe(true);
    expect(splitThinking(tagged).inThinking).toBe(false);
  });

  const lone = "weigh the terms</think>Le chat dort.";
  it.each(prefixes(lone))("of a model known to open implicitly keeps thinking out of the answer: %j", (prefix) => {
    const { answer, thinking, inThinking } = splitThinking(prefix, true);
    expect("Le chat dort.".startsWith(answer)).toBe(true);
    expect("weigh the terms".startsWith(thinking)).toBe(true);
    expect(inThinking).toBe(prefix.length < lone.indexOf("</think>") + "</think>".length);
  });

  it("moves what was shown as answer to the thinking when a lone closing tag arrives", () => {
    expect(splitThinking("weigh the terms").answer).toBe("weigh the terms");
    expect(splitThinking(lone)).toEqual({
      answer: "Le chat dort.",
      thinking: "weigh the terms",
      inThinking: false,
      implicitOpen: true,
    });
  });
});
