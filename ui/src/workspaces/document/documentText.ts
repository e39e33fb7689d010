// Reads a document's text: a .docx file in the front end (its bytes through
// the host, turned into Markdown by docxMarkdown.ts, which keeps its
// headings, lists, tables, emphasis and notes), every other file through the
// host's `read_document_text`.

import { desktop } from "../../host/desktop";
import { services } from "../../host/services";
import { isDocx } from "./blocks";
import { docxMarkdown } from "./docxMarkdown";

/** The document's text as read, before line ends are normalised. Rejects with the reason. */
export async function readDocumentText(path: string): Promise<string> {
  if (isDocx(path)) return docxMarkdown(await desktop.readFileBytes(path));
  return services.readDocumentText(path);
}
