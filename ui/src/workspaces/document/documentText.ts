// Reads a document's text (and the page furniture a PDF's reader left out of
// it): a .docx file in the front end (its bytes through
// the host, the raw text through mammoth, loaded on first use), every other
// file through the host's `read_document_text`. A DOCX is first checked
// against the bounds of docxArchive.ts, so a ZIP bomb is refused before
// mammoth inflates anything.

import type { DocumentRead } from "../../host/commands";
import { desktop } from "../../host/desktop";
import { services } from "../../host/services";
import { isDocx } from "./blocks";
import { docxArchiveRefusal, docxInflationRefusal } from "./docxArchive";

async function docxRawText(bytes: Uint8Array): Promise<string> {
  const refusal = docxArchiveRefusal(bytes) ?? (await docxInflationRefusal(bytes));
  if (refusal !== null) throw refusal;
  const { default: mammoth } = await import("mammoth");
  const arrayBuffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  const result = await mammoth.extractRawText({ arrayBuffer });
  return result.value;
}

/** The document's text as read, before line ends are normalised, and its page furniture. Rejects with the reason. */
export async function readDocument(path: string): Promise<DocumentRead> {
  if (isDocx(path)) return { text: await docxRawText(await desktop.readFileBytes(path)), furniture: [] };
  return services.readDocument(path);
}
