// Reads a document's text: a .docx file in the front end (its bytes through
// the host, the raw text through mammoth, loaded on first use), every other
// file through the host's `read_document_text`. A DOCX is first checked
// against the bounds of docxArchive.ts, so a ZIP bomb is refused before
// mammoth inflates anything.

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

/** The document's text as read, before line ends are normalised. Rejects with the reason. */
export async function readDocumentText(path: string): Promise<string> {
  if (isDocx(path)) return docxRawText(await desktop.readFileBytes(path));
  return services.readDocumentText(path);
}
