// A made DOCX opened for inspection: its parts parsed as XML, with the text
// of each paragraph and helpers to find its elements.

import JSZip from "jszip";

export interface DocxParts {
  readonly files: readonly string[];
  readonly document: Document;
  readonly footnotes: Document | null;
  readonly numbering: Document | null;
}

async function part(zip: JSZip, name: string): Promise<Document | null> {
  const file = zip.file(name);
  if (file === null) return null;
  const parsed = new DOMParser().parseFromString(await file.async("string"), "application/xml");
  if (parsed.getElementsByTagName("parsererror").length > 0) throw new Error(`${name} is not well-formed XML`);
  return parsed;
}

export async function openDocx(bytes: Uint8Array): Promise<DocxParts> {
  const zip = await JSZip.loadAsync(bytes);
  const document = await part(zip, "word/document.xml");
  if (document === null) throw new Error("no word/document.xml");
  return {
    files: Object.keys(zip.files),
    document,
    footnotes: await part(zip, "word/footnotes.xml"),
    numbering: await part(zip, "word/numbering.xml"),
  };
}

export const all = (root: Document | Element, tag: string): Element[] => Array.from(root.getElementsByTagName(tag));

/** The text of an element's runs, line breaks as "\n". */
export function textOf(element: Element): string {
  return all(element, "w:r")
    .map((run) =>
      Array.from(run.children)
        .map((child) => (child.tagName === "w:t" ? (child.textContent ?? "") : child.tagName === "w:br" ? "\n" : ""))
        .join(""),
    )
    .join("");
}

/** The body's own paragraphs: none of a table or a note. */
export function bodyParagraphs(document: Document): Element[] {
  return all(document, "w:p").filter((p) => p.parentElement?.tagName === "w:body");
}

/** A paragraph's value of a property element, such as "w:pStyle" or "w:ilvl". */
export function propertyOf(paragraph: Element, tag: string): string | null {
  return all(paragraph, tag)[0]?.getAttribute("w:val") ?? null;
}

/** The first run whose text is exactly `text`. */
export function runWith(root: Element | Document, text: string): Element | undefined {
  return all(root, "w:r").find((run) => all(run, "w:t").some((t) => t.textContent === text));
}
