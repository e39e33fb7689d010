// Reads a document's text and the page furniture a PDF's reader left out of
// it: a .docx file in the front end (its bytes through the host, turned into
// Markdown by docxMarkdown.ts, which keeps its headings, lists, tables,
// emphasis and notes), every other file through the host's
// `read_document_text`.

import type { DocumentRead } from "../../host/commands";
import { desktop } from "../../host/desktop";
import { services } from "../../host/services";
import { isDocx } from "./blocks";
import { docxMarkdown } from "./docxMarkdown";

/** The document's text as read, before line ends are normalised, and its page furniture. Rejects with the reason. */
export async function readDocument(path: string): Promise<DocumentRead> {
  if (isDocx(path)) return { text: await docxMarkdown(await desktop.readFileBytes(path)), furniture: [] };
  return services.readDocument(path);
}
