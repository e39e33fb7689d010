import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import { splitTextIntoChunks } from "./chunker";
import { docxDamaged, docxTooLarge } from "./docxArchive";
import { docxTextTooLong, docxMarkdown, markdownOfParts } from "./docxMarkdown";
import { docxXmlDamaged, docxXmlDoctype, docxXmlTooDeep, docxXmlRefusal } from "./docxXml";
import { deflatedZeros, docxEntries, zip } from "./testing/docx";
// Written by LibreOffice from agreement.fodt (make-fixtures.sh beside it); a data URL of its bytes.
import AGREEMENT from "../../../../tests/fixtures/docx/agreement.docx?inline";

const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const NAMESPACES = [
  `xmlns:w="${W}"`,
  'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"',
  'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"',
  'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"',
  'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"',
  'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"',
  'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"',
  'xmlns:v="urn:schemas-microsoft-com:vml"',
].join(" ");
const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

interface Fixture {
  body: string;
  styles?: string;
  numbering?: string;
  footnotes?: string;
  endnotes?: string;
  /** Relationships of the main part besides those of the parts above. */
  relations?: string;
}

/** A DOCX made the way a word processor lays it out: the main part under word/, found through the package relations. */
async function docx(fixture: Fixture): Promise<Uint8Array> {
  const archive = new JSZip();
  const xml = (root: string, inner: string) =>
    `<?xml version="1.0" encoding="UTF-8"?><${root} ${NAMESPACES}>${inner}</${root.split(" ")[0]}>`;
  archive.file(
    "_rels/.rels",
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${REL}/officeDocument" Target="word/document.xml"/></Relationships>`,
  );
  archive.file("word/document.xml", xml("w:document", `<w:body>${fixture.body}<w:sectPr/></w:body>`));
  let relations = fixture.relations ?? "";
  const parts = [
    ["styles", "w:styles", fixture.styles],
    ["numbering", "w:numbering", fixture.numbering],
    ["footnotes", "w:footnotes", fixture.footnotes],
    ["endnotes", "w:endnotes", fixture.endnotes],
  ] as const;
  for (const [name, root, inner] of parts) {
    if (inner === undefined) continue;
    archive.file(`word/${name}.xml`, xml(root, inner));
    relations += `<Relationship Id="rel-${name}" Type="${REL}/${name}" Target="${name}.xml"/>`;
  }
  archive.file(
    "word/_rels/document.xml.rels",
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${relations}</Relationships>`,
  );
  return archive.generateAsync({ type: "uint8array", compression: "DEFLATE" });
}

const run = (text: string, properties = "") =>
  `<w:r>${properties === "" ? "" : `<w:rPr>${properties}</w:rPr>`}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const para = (inner: string, properties = "") =>
  `<w:p>${properties === "" ? "" : `<w:pPr>${properties}</w:pPr>`}${inner}</w:p>`;
const styled = (style: string, text: string) => para(run(text), `<w:pStyle w:val="${style}"/>`);
const item = (numId: number, level: number, text: string) =>
  para(run(text), `<w:numPr><w:ilvl w:val="${level}"/><w:numId w:val="${numId}"/></w:numPr>`);
const note = (kind: "footnote" | "endnote", id: number, ...paragraphs: string[]) =>
  `<w:${kind} w:id="${id}">${paragraphs
    .map((text, i) => para(`${i === 0 ? `<w:r><w:${kind}Ref/></w:r>` : ""}${run(` ${text}`)}`))
    .join("")}</w:${kind}>`;
// Word writes these two before the real notes; they are layout, not text.
const separators = (kind: "footnote" | "endnote") =>
  `<w:${kind} w:type="separator" w:id="-1">${para("<w:r><w:separator/></w:r>")}</w:${kind}><w:${kind} w:type="continuationSeparator" w:id="0">${para(run("SEPARATOR"))}</w:${kind}>`;
const reference = (kind: "footnote" | "endnote", id: number) => `<w:r><w:${kind}Reference w:id="${id}"/></w:r>`;

const HEADING_STYLES = ["Heading 1", "heading 2", "heading 3"]
  .map((name, i) => `<w:style w:type="paragraph" w:styleId="H${i + 1}"><w:name w:val="${name}"/></w:style>`)
  .join("");

/** Every text run of the fixture's parts, the deleted ones and the separators aside. */
function runTexts(fixture: Fixture): string[] {
  const all = [fixture.body, fixture.footnotes ?? "", fixture.endnotes ?? ""]
    .join("")
    .replace(/<w:(del|moveFrom)\b[\s\S]*?<\/w:\1>/g, "");
  return [...all.matchAll(/<(?:w|m):t(?: [^>]*)?>([^<]*)</g)]
    .map((found) => (found[1] ?? "").trim())
    .filter((text) => text !== "" && text !== "SEPARATOR");
}

async function expectWhole(fixture: Fixture, markdown: string) {
  expect(await docxMarkdown(await docx(fixture))).toBe(markdown);
  // A pipe in a cell is escaped; the text is otherwise there as written.
  const plain = markdown.replace(/\\\|/g, "|");
  for (const text of runTexts(fixture)) expect(plain).toContain(text);
}

describe("DOCX to Markdown", () => {
  it("writes headings by level, emphasis around the words only, tabs, line breaks and links", async () => {
    await expectWhole(
      {
        styles: `${HEADING_STYLES}<w:style w:type="character" w:styleId="Strong"><w:name w:val="Strong"/><w:rPr><w:b/></w:rPr></w:style><w:style w:type="paragraph" w:styleId="Sub"><w:name w:val="Chapter"/><w:basedOn w:val="H2"/></w:style>`,
        relations: `<Relationship Id="link1" Type="${REL}/hyperlink" Target="https://example.org/a b" TargetMode="External"/>`,
        body: [
          styled("H1", "Contract"),
          styled("Sub", "Parties"),
          para(run("Level three"), '<w:pStyle w:val="Plain"/><w:outlineLvl w:val="2"/>'),
          para(
            [
              run("Plain "),
              run("bold ", "<w:b/>"),
              run("italic", "<w:i/>"),
              run(" both", "<w:b/><w:i/>"),
              run(" not bold", '<w:b w:val="false"/>'),
              run(" strong", '<w:rStyle w:val="Strong"/>'),
              "<w:r><w:tab/></w:r>",
              run("after tab"),
              "<w:r><w:br/></w:r>",
              run("next line"),
            ].join(""),
          ),
          para(`${run("See ")}<w:hyperlink r:id="link1">${run("the site", "<w:i/>")}</w:hyperlink>`),
          para(`<w:hyperlink w:anchor="bookmark">${run("inside link")}</w:hyperlink>`),
          para(`<w:hyperlink r:id="link1">${run("[bracketed]")}</w:hyperlink>`),
          styled("H2", " "),
          para(`<w:r><w:tab/></w:r>${run("Indented first line ")}`),
        ].join(""),
      },
      [
        "# Contract",
        "## Parties",
        "### Level three",
        "Plain **bold** *italic* ***both*** not bold **strong**\tafter tab\nnext line",
        "See [*the site*](<https://example.org/a b>)",
        "inside link",
        "[bracketed]",
        "Indented first line",
      ].join("\n\n"),
    );
  });

  it("takes heading levels from the style identifiers when the package has no style table", async () => {
    await expectWhole({ body: styled("Heading2", "Scope") + styled("Normal", "Text") }, "## Scope\n\nText");
  });

  it("writes nested bulleted and numbered lists, counting each level and restarting the levels below", async () => {
    const numbering = [
      `<w:abstractNum w:abstractNumId="10"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/></w:lvl><w:lvl w:ilvl="2"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>`,
      `<w:abstractNum w:abstractNumId="20"><w:lvl w:ilvl="0"><w:start w:val="3"/><w:numFmt w:val="lowerRoman"/></w:lvl></w:abstractNum>`,
      `<w:num w:numId="1"><w:abstractNumId w:val="10"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="20"/></w:num>`,
    ].join("");
    await expectWhole(
      {
        numbering,
        styles: `<w:style w:type="paragraph" w:styleId="ListNumber"><w:name w:val="List Number"/><w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr></w:style>`,
        body: [
          para(run("Before")),
          item(1, 0, "Fruit"),
          item(1, 1, "apple"),
          item(1, 2, "green"),
          para(
            `${run("pear")}<w:r><w:br/></w:r>${run("ripe")}`,
            '<w:numPr><w:ilvl w:val="1"/><w:numId w:val="1"/></w:numPr>',
          ),
          item(1, 0, "Vegetables"),
          item(1, 1, "leek"),
          para(run("Between")),
          styled("ListNumber", "third"),
          styled("ListNumber", "fourth"),
          item(0, 0, "numId 0 is no list"),
        ].join(""),
      },
      [
        "Before",
        ["- Fruit", "  1. apple", "     - green", "  2. pear\n     ripe", "- Vegetables", "  1. leek"].join("\n"),
        "Between",
        "3. third\n4. fourth",
        "numId 0 is no list",
      ].join("\n\n"),
    );
  });

  it("writes a table as a pipe table: pipes escaped, a cell's paragraphs and line breaks kept on one row, spans kept", async () => {
    const cell = (inner: string, properties = "") =>
      `<w:tc>${properties === "" ? "" : `<w:tcPr>${properties}</w:tcPr>`}${inner}</w:tc>`;
    const row = (...cells: string[]) => `<w:tr>${cells.join("")}</w:tr>`;
    await expectWhole(
      {
        body: [
          `<w:tbl><w:tblPr/><w:tblGrid/>`,
          row(cell(para(run("Term"))), cell(para(run("Meaning"))), cell(para(run("Note")))),
          row(cell(para(run("a|b"))), cell(para(run("one")) + para(run("two")), ""), cell(para(run("x")))),
          row(cell(para(`${run("line")}<w:r><w:br/></w:r>${run("break")}`), '<w:gridSpan w:val="2"/>'), cell(para(""))),
          `<w:sdt><w:sdtPr/><w:sdtContent>${row(cell(para(run("in control"))))}</w:sdtContent></w:sdt>`,
          "</w:tbl>",
          para(run("After")),
        ].join(""),
      },
      [
        "| Term | Meaning | Note |\n| --- | --- | --- |\n| a\\|b | one<br>two | x |\n| line<br>break | | |\n| in control |",
        "After",
      ].join("\n\n"),
    );
  });

  it("keeps footnotes and endnotes, numbered in reading order, each defined after the block that refers to it", async () => {
    await expectWhole(
      {
        footnotes: separators("footnote") + note("footnote", 1, "First note.") + note("footnote", 2, "Cell note."),
        endnotes:
          separators("endnote") +
          note("endnote", 1, "An endnote", "in two paragraphs.") +
          note("endnote", 2, "Listed."),
        numbering: `<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>`,
        body: [
          para(run("Claim") + reference("footnote", 1) + run(" and more") + reference("endnote", 1) + run(".")),
          `<w:tbl><w:tr><w:tc>${para(run("Cell") + reference("footnote", 2))}</w:tc></w:tr></w:tbl>`,
          item(1, 0, "item one"),
          para(run("item two") + reference("endnote", 2), '<w:numPr><w:numId w:val="1"/></w:numPr>'),
          para(run("Unknown note") + reference("footnote", 99) + run(", again") + reference("footnote", 1)),
        ].join(""),
      },
      [
        "Claim[^1] and more[^2].",
        "[^1]: First note.",
        "[^2]: An endnote\n    in two paragraphs.",
        "| Cell[^3] |\n| --- |",
        "[^3]: Cell note.",
        "- item one\n- item two[^4]",
        "[^4]: Listed.",
        "Unknown note, again[^1]",
      ].join("\n\n"),
    );
  });

  it("keeps a note's definition in the block of its reference when the chunker packs them", async () => {
    const long = (letter: string) => `${letter.repeat(350)}.`;
    const markdown = await docxMarkdown(
      await docx({
        footnotes: note("footnote", 1, "The note."),
        body: para(run(long("a"))) + para(run(long("b")) + reference("footnote", 1)) + para(run(long("c"))),
      }),
    );
    const chunks = splitTextIntoChunks(markdown, 1000);
    expect(chunks).toHaveLength(2);
    expect(chunks.find((chunk) => chunk.includes("[^1]:"))).toContain(`${long("b")}[^1]`);
  });

  it("reads text in text boxes once, content controls, fields, insertions, moves, bidirectional runs, math and unknown elements, but not deletions", async () => {
    const textBox = (text: string) => `<w:txbxContent>${para(run(text))}</w:txbxContent>`;
    const drawing = (text: string) =>
      `<w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx>${textBox(text)}</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>`;
    const vml = (text: string) => `<w:pict><v:shape><v:textbox>${textBox(text)}</v:textbox></v:shape></w:pict>`;
    await expectWhole(
      {
        body: [
          para(
            `${run("Anchor")}<w:r><mc:AlternateContent><mc:Choice Requires="wps">${drawing("Boxed text")}</mc:Choice><mc:Fallback>${vml("Boxed text")}</mc:Fallback></mc:AlternateContent></w:r>`,
          ),
          para(`<w:r>${vml("Old box")}</w:r>`),
          // Newer files may carry the drawing alone, with no older form beside it.
          para(`<w:r>${drawing("Drawing only")}</w:r>`),
          `<w:sdt><w:sdtPr><w:alias w:val="Name"/></w:sdtPr><w:sdtContent>${para(`<w:sdt><w:sdtPr/><w:sdtContent>${run("Control")}</w:sdtContent></w:sdt>`)}</w:sdtContent></w:sdt>`,
          para(
            `<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>${run("Page 7")}<w:r><w:fldChar w:fldCharType="end"/></w:r>` +
              `<w:fldSimple w:instr="DATE">${run(" simple")}</w:fldSimple>`,
          ),
          para(
            `<w:ins w:id="1">${run("inserted")}</w:ins><w:del w:id="2"><w:r><w:delText>deleted</w:delText></w:r></w:del>` +
              `<w:moveFrom w:id="3">${run("moved away")}</w:moveFrom><w:moveTo w:id="4">${run(" moved here")}</w:moveTo>`,
          ),
          para(
            `<w:dir w:val="rtl">${run("שלום")}</w:dir><w:bdo w:val="ltr">${run(" ok")}</w:bdo><w:smartTag>${run(" tagged")}</w:smartTag><w:future>${run(" unknown")}</w:future>`,
          ),
          para(`${run("Area ")}<m:oMath><m:r><m:t>πr</m:t></m:r></m:oMath>`),
          `<w:customXml>${para(run("custom block"))}</w:customXml>`,
        ].join(""),
      },
      [
        "Anchor",
        "Boxed text",
        "Old box",
        "Drawing only",
        "Control",
        "Page 7 simple",
        "inserted moved here",
        "שלום ok tagged unknown",
        "Area πr",
        "custom block",
      ].join("\n\n"),
    );
  });

  it("reads a DOCX written by a real word processor whole", async () => {
    const bytes = Uint8Array.from(atob(AGREEMENT.slice(AGREEMENT.indexOf(",") + 1)), (c) => c.charCodeAt(0));
    expect(await docxMarkdown(bytes)).toBe(
      [
        "# Service agreement",
        "The parties[^1] agree on **these terms** and *those*.\nSecond line\tafter a tab.",
        "[^1]: Named in the annex.",
        "## Duties",
        "- Deliver the goods\n  1. on time\n  2. intact\n- Send the invoice[^2]",
        "[^2]: Within thirty days.",
        "| Item | Price |\n| --- | --- |\n| Widget \\| large | 10 EUR<br>plus tax |",
        "Closing words.",
        "Boxed remark",
        "See [the terms online](https://example.org/terms).",
      ].join("\n\n"),
    );
  });
});

describe("hostile DOCX files", () => {
  const nested = (depth: number) =>
    `${"<w:sdt><w:sdtContent>".repeat(depth)}${"</w:sdtContent></w:sdt>".repeat(depth)}`;
  const BILLION_LAUGHS = `<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><w:document xmlns:w="${W}"><w:body><w:p><w:r><w:t>&c;</w:t></w:r></w:p></w:body></w:document>`;
  const withDocument = (xml: string) =>
    zip([
      ...docxEntries([]).filter((entry) => entry.name !== "word/document.xml"),
      { name: "word/document.xml", data: new TextEncoder().encode(xml) },
    ]);

  it.each<[string, () => Promise<Uint8Array> | Uint8Array, string]>([
    // About 2 MiB of nesting: refused by counting, before the parser builds anything.
    ["XML nested a hundred thousand deep", () => docx({ body: nested(50_000) }), docxXmlTooDeep()],
    ["a document type declaration defining entities", () => withDocument(BILLION_LAUGHS), docxXmlDoctype()],
    [
      "a main part that is not well-formed",
      () => withDocument(`<w:document xmlns:w="${W}"><w:body><w:p></w:body>`),
      docxXmlDamaged(),
    ],
    ["a main part without a body", () => withDocument(`<w:document xmlns:w="${W}"/>`), docxDamaged()],
    ["no main part", () => zip(docxEntries([]).filter((entry) => entry.name !== "word/document.xml")), docxDamaged()],
    [
      "a ZIP bomb",
      () =>
        zip([...docxEntries(["x"]), { name: "word/media/bomb.bin", data: deflatedZeros(300_000), inflatedSize: 1024 }]),
      docxTooLarge(),
    ],
    ["a file that is not a ZIP archive", () => new TextEncoder().encode("PK not really"), docxDamaged()],
  ])("refuses %s with a clear message", async (_, make, message) => {
    await expect(docxMarkdown(await make())).rejects.toBe(message);
  });

  it("reads nesting up to the bound and refuses one level more", async () => {
    // Document, body, the controls, paragraph, smart tag, run and text: 6 + 2 * 125 = the bound.
    const deep = (extra: string) =>
      docx({
        body: `${"<w:sdt><w:sdtContent>".repeat(125)}${extra}${para(`<w:smartTag>${run("deep")}</w:smartTag>`)}${extra.replace("<", "</")}${"</w:sdtContent></w:sdt>".repeat(125)}`,
      });
    await expect(docxMarkdown(await deep(""))).resolves.toBe("deep");
    await expect(docxMarkdown(await deep("<w:customXml>"))).rejects.toBe(docxXmlTooDeep());
  });

  it.each([
    [
      "line breaks in a deeply nested list item",
      para(`${run("a")}<w:r><w:br/></w:r>`.repeat(1000), '<w:numPr><w:ilvl w:val="8"/><w:numId w:val="1"/></w:numPr>'),
    ],
    [
      "cells spanning many columns",
      `<w:tbl><w:tr>${'<w:tc><w:tcPr><w:gridSpan w:val="63"/></w:tcPr><w:p/></w:tc>'.repeat(100)}</w:tr></w:tbl>`,
    ],
    ["a long note referred to once", para(reference("footnote", 1))],
  ])("refuses Markdown that grows past its bound from %s", (_, body) => {
    const parts = {
      document: `<w:document ${NAMESPACES}><w:body>${body}</w:body></w:document>`,
      documentRels: null,
      styles: null,
      numbering: `<w:numbering ${NAMESPACES}><w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="8"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num></w:numbering>`,
      footnotes: `<w:footnotes ${NAMESPACES}>${note("footnote", 1, "n".repeat(20_000))}</w:footnotes>`,
      endnotes: null,
    };
    expect(() => markdownOfParts(parts, 10_000)).toThrow(docxTextTooLong());
    expect(markdownOfParts(parts, 1_000_000).length).toBeGreaterThan(1000);
  });

  it("handles long runs of white space in linear time", async () => {
    // Each of these places once went through a pattern that backtracked over the run.
    const spaced = run(`a${" ".repeat(200_000)}b `, "<w:b/>");
    const markdown = await docxMarkdown(
      await docx({
        body: `${para(spaced, '<w:pStyle w:val="Heading1"/>')}${para(spaced)}<w:tbl><w:tr><w:tc>${para(spaced)}</w:tc></w:tr></w:tbl>`,
      }),
    );
    const bold = `**a${" ".repeat(200_000)}b**`;
    expect(markdown).toBe(`# ${bold}\n\n${bold}\n\n| ${bold} |\n| --- |`);
  });

  it.each<[string, string, number, string | null]>([
    ["start and end tags", "<a><b><c/></b></a>", 2, null],
    ["one level too many", "<a><b><c/></b></a>", 1, docxXmlTooDeep()],
    [
      "tags inside comments, CDATA and processing instructions",
      "<a><!-- <b><c> --><![CDATA[<b><c>]]><?pi <b>?></a>",
      1,
      null,
    ],
    ['a ">" inside an attribute value', `<a x="<b>" y='>'><b/></a>`, 1, null],
    ["an unterminated comment", "<a><!-- open", 4, docxXmlDamaged()],
    ["an unterminated tag", `<a x=">`, 4, docxXmlDamaged()],
    ["a document type without entities", "<!DOCTYPE a><a/>", 4, docxXmlDoctype()],
  ])("counts the nesting past %s", (_, xml, depth, refusal) => {
    expect(docxXmlRefusal(xml, depth)).toBe(refusal);
  });
});
