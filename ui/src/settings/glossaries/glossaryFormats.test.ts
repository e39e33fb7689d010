import { describe, expect, it } from "vitest";
import type { GlossaryTerm } from "../../state/glossaries/initialState";
import {
  decodeGlossaryFile,
  glossaryToCsv,
  glossaryToJson,
  parseGlossaryCsv,
  parseGlossaryFile,
  parseGlossaryJson,
} from "./glossaryFormats";

const utf8 = (text: string) => new TextEncoder().encode(text);
function utf16(text: string, order: "le" | "be"): Uint8Array {
  const bytes = new Uint8Array(2 + text.length * 2);
  bytes.set(order === "le" ? [0xff, 0xfe] : [0xfe, 0xff]);
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    const [hi, lo] = [unit >> 8, unit & 0xff];
    bytes.set(order === "le" ? [lo, hi] : [hi, lo], 2 + i * 2);
  }
  return bytes;
}

describe("export layout", () => {
  it("writes CSV with the byte-order mark, the header and quoted fields, quotes doubled, no final line feed", () => {
    expect(glossaryToCsv([{ src: "a", tgt: "b" }])).toBe('\uFEFFSource,Target\n"a","b"');
    expect(glossaryToCsv([])).toBe("\uFEFFSource,Target\n");
    expect(
      glossaryToCsv([
        { src: 'say "hi"', tgt: "x" },
        { src: "c", tgt: "d" },
      ]),
    ).toBe('\uFEFFSource,Target\n"say ""hi""","x"\n"c","d"');
  });

  it("writes JSON with two spaces, members in order, non-ASCII as it is, no final line feed", () => {
    expect(glossaryToJson([{ src: "法务", tgt: 'legal "affairs"' }])).toBe(
      '[\n  {\n    "src": "法务",\n    "tgt": "legal \\"affairs\\""\n  }\n]',
    );
    expect(glossaryToJson([])).toBe("[]");
    // A term read from JSON keeps the members it came with.
    expect(glossaryToJson([{ src: "a", tgt: "b", note: 1 }])).toBe(
      '[\n  {\n    "src": "a",\n    "tgt": "b",\n    "note": 1\n  }\n]',
    );
  });
});

const hardTerms: GlossaryTerm[] = [
  { src: "Vertrag", tgt: "合同" },
  { src: 'the "Party"', tgt: "“当事人”" },
  { src: "a, b, c", tgt: "甲，乙,丙" },
  { src: '"', tgt: '""' },
  { src: "  padded  ", tgt: "\ttab" },
  { src: "line\nbreak", tgt: "crlf\r\nend" },
  { src: ",", tgt: "" },
  { src: "emoji 🦉", tgt: "" },
];

describe("an export imported again gives back every term exactly", () => {
  it.each(hardTerms.map((term) => [JSON.stringify(term), term] as const))("CSV %s", (_, term) => {
    const file = utf8(glossaryToCsv([term, { src: "next", tgt: "term" }]));
    expect(parseGlossaryFile("g.csv", decodeGlossaryFile(file))).toEqual([term, { src: "next", tgt: "term" }]);
  });

  it("CSV and JSON, all terms at once", () => {
    expect(parseGlossaryFile("g.csv", decodeGlossaryFile(utf8(glossaryToCsv(hardTerms))))).toEqual(hardTerms);
    expect(parseGlossaryFile("g.json", decodeGlossaryFile(utf8(glossaryToJson(hardTerms))))).toEqual(hardTerms);
  });
});

describe("cells a spreadsheet would run as formulas", () => {
  // [term, the cell written for it between the quotes]
  it.each<[string, string]>([
    ["=SUM(A1:A9)", "'=SUM(A1:A9)"],
    ["+49 30 1234", "'+49 30 1234"],
    ["-5", "'-5"],
    ["@user", "'@user"],
    ["\tindented", "'\tindented"],
    ["\rreturn", "'\rreturn"],
    ["'=x", "''=x"],
    ["''-x", "'''-x"],
    ["'plain", "'plain"],
    ["'", "'"],
    ["a=b", "a=b"],
    ["plain", "plain"],
    ["", ""],
  ])("%j is written as %j and read back as it was", (term, cell) => {
    const file = glossaryToCsv([{ src: term, tgt: term }]);
    expect(file).toBe(`\uFEFFSource,Target\n"${cell}","${cell}"`);
    expect(parseGlossaryFile("g.csv", decodeGlossaryFile(utf8(file)))).toEqual([{ src: term, tgt: term }]);
  });

  it("brings back every text of up to four characters of ' = + - @ tab CR \" a exactly", () => {
    const alphabet = ["'", "=", "+", "-", "@", "\t", "\r", '"', "a"];
    let texts = [""];
    let last = [""];
    for (let length = 1; length <= 4; length += 1) {
      last = last.flatMap((text) => alphabet.map((c) => text + c));
      texts = texts.concat(last);
    }
    const terms = texts.map((text, i) => ({ src: text, tgt: texts[texts.length - 1 - i] ?? "" }));
    expect(parseGlossaryCsv(glossaryToCsv(terms))).toEqual(terms);
  });

  it.each<[string, string, GlossaryTerm[]]>([
    ["a guard is removed from unquoted cells too", "h\n'=1+1, '-5 ", [{ src: "=1+1", tgt: "-5" }]],
    ["only one guard is removed", "h\n''@a,'''+b", [{ src: "'@a", tgt: "''+b" }]],
    ["an apostrophe before anything else stays", "h\n'a,b'", [{ src: "'a", tgt: "b'" }]],
  ])("%s", (_, text, terms) => {
    expect(parseGlossaryCsv(text)).toEqual(terms);
  });
});

describe("CSV import rules", () => {
  it.each<[string, string, GlossaryTerm[]]>([
    ["the first line is dropped whatever it holds", "a,b\nc,d", [{ src: "c", tgt: "d" }]],
    ["lines without a comma are skipped", "Source,Target\nnothing here\n\nx,y\n", [{ src: "x", tgt: "y" }]],
    ["unquoted fields are trimmed", "h\n  a  ,\u3000b\u00a0", [{ src: "a", tgt: "b" }]],
    ["stray quotes in unquoted fields are removed", 'h\na"b,c"', [{ src: "ab", tgt: "c" }]],
    ["fields after the second are ignored", "h\na,b,c,d", [{ src: "a", tgt: "b" }]],
    [
      "Windows line ends",
      'Source,Target\r\n"a","b"\r\nc,d\r\n',
      [
        { src: "a", tgt: "b" },
        { src: "c", tgt: "d" },
      ],
    ],
    ["white space around quotes is dropped, inside kept", 'h\n  " a " , " b "  ', [{ src: " a ", tgt: " b " }]],
    ["a line of empty fields gives an empty term", "h\n , ", [{ src: "", tgt: "" }]],
    ["a quoted field alone is one field, skipped", 'h\n"a,b"\nc,d', [{ src: "c", tgt: "d" }]],
    ["an empty file", "", []],
  ])("%s", (_, text, terms) => {
    expect(parseGlossaryCsv(text)).toEqual(terms);
  });

  it.each<[string, Uint8Array]>([
    ["UTF-8 with its byte-order mark", utf8("\uFEFFh\n法务,legal")],
    ["UTF-8 without one", utf8("h\n法务,legal")],
    ["UTF-16 little-endian by its byte-order mark", utf16("h\n法务,legal", "le")],
    ["UTF-16 big-endian by its byte-order mark", utf16("h\n法务,legal", "be")],
  ])("reads %s", (_, bytes) => {
    expect(parseGlossaryCsv(decodeGlossaryFile(bytes))).toEqual([{ src: "法务", tgt: "legal" }]);
  });

  it("reads a name ending in .json only with that letter case as JSON", () => {
    expect(() => parseGlossaryFile("terms.json", "h\na,b")).toThrow();
    expect(parseGlossaryFile("terms.JSON", "h\na,b")).toEqual([{ src: "a", tgt: "b" }]);
  });
});

describe("JSON import", () => {
  it("keeps further members of a term", () => {
    expect(parseGlossaryJson('[{"src":"a","tgt":"b","note":"x"}]')).toEqual([{ src: "a", tgt: "b", note: "x" }]);
  });

  it.each([
    ["text that is not JSON", "[{"],
    ["an object", '{"src":"a","tgt":"b"}'],
    ["an array with a string", '["a"]'],
    ["a term without tgt", '[{"src":"a"}]'],
    ["a term with a number", '[{"src":"a","tgt":1}]'],
    ["a term that is an array", "[[]]"],
    ["null", "null"],
  ])("rejects %s", (_, text) => {
    expect(() => parseGlossaryJson(text)).toThrow();
  });
});
