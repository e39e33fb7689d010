// Parses one XML part of a DOCX package, refusing what could make the parser
// or the walk over its tree hang or overflow the stack. A package part never
// needs a document type declaration (Office Open XML forbids one), and with
// none there are no entities to expand; and the nesting is bounded before the
// native parser sees the text, so the recursive walk of docxMarkdown.ts stays
// within MAX_DOCX_XML_DEPTH frames.

import { t } from "../../i18n";

export const MAX_DOCX_XML_DEPTH = 256;

export const docxXmlTooDeep = () => t("document.docx.xmlTooDeep", { max: MAX_DOCX_XML_DEPTH });
export const docxXmlDoctype = () => t("document.docx.xmlDoctype");
export const docxXmlDamaged = () => t("document.docx.xmlDamaged");

/** Where the construct opened at `at` (just past "<") ends, one past its last character; -1 when unterminated. */
function endOfMarkup(xml: string, at: number): number {
  const closeOf = (terminator: string) => {
    const found = xml.indexOf(terminator, at);
    return found < 0 ? -1 : found + terminator.length;
  };
  if (xml.startsWith("!--", at)) return closeOf("-->");
  if (xml.startsWith("![CDATA[", at)) return closeOf("]]>");
  if (xml[at] === "?") return closeOf("?>");
  // A tag: ">" ends it unless inside a quoted attribute value.
  let quote = "";
  for (let i = at; i < xml.length; i += 1) {
    const c = xml[i];
    if (quote !== "") {
      if (c === quote) quote = "";
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === ">") {
      return i + 1;
    }
  }
  return -1;
}

/**
 * Why the XML text must not be parsed, or null. One linear scan of the
 * markup: comments, CDATA and processing instructions are skipped whole, and
 * the depth is counted from start and end tags.
 */
export function docxXmlRefusal(xml: string, maxDepth = MAX_DOCX_XML_DEPTH): string | null {
  let depth = 0;
  for (let at = xml.indexOf("<"); at >= 0;) {
    const next = at + 1;
    if (xml.startsWith("!DOCTYPE", next) || xml.startsWith("!doctype", next)) return docxXmlDoctype();
    const end = endOfMarkup(xml, next);
    if (end < 0) return docxXmlDamaged();
    const first = xml[next];
    if (first === "/") {
      depth -= 1;
    } else if (first !== "!" && first !== "?" && xml[end - 2] !== "/") {
      depth += 1;
      if (depth > maxDepth) return docxXmlTooDeep();
    }
    at = xml.indexOf("<", end);
  }
  return null;
}

/** The part's root element; throws the reason when the text is refused or not well-formed XML. */
export function parseDocxXml(xml: string): Element {
  const refusal = docxXmlRefusal(xml);
  if (refusal !== null) throw refusal;
  const parsed = new DOMParser().parseFromString(xml, "application/xml");
  const root = parsed.documentElement;
  // A failed parse yields a document holding a parsererror element instead of the part.
  if (root === null || parsed.getElementsByTagName("parsererror").length > 0) throw docxXmlDamaged();
  return root;
}
