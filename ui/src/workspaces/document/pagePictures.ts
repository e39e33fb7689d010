// Page pictures of a document's image blocks. The reader names a scanned page
// in its text ("[IMAGE_PAGE:12]") and draws it only when asked, so an image
// block holds either a page reference ("page:12"), drawn from the document's
// file when the block is shown or sent, or, in documents read by older
// versions (their journals) and texts that carry it, the picture itself as a
// PNG data URL. Pure.

import { t } from "../../i18n";

export const PNG_DATA_URL = "data:image/png;base64,";
const PAGE_REFERENCE = /^page:([1-9][0-9]{0,8})$/;
const INLINE_PICTURE = /^data:image\/png;base64,[A-Za-z0-9+/]*={0,2}$/;

/** The file an image block's page is drawn from: its pages and size tell it from any other file. */
export interface PictureFile {
  /** Where it is; null when no file the user chose this session is known to be it (after a restart). */
  readonly path: string | null;
  readonly pages: number;
  readonly bytes: number;
}

/** An image block's content for page `page` (from 1) of the document's file. */
export function pageReference(page: number): string {
  return `page:${page}`;
}

/** The page an image block's content refers to, or null when it is no page reference. */
export function referencedPage(content: string): number | null {
  const match = PAGE_REFERENCE.exec(content);
  return match ? Number(match[1]) : null;
}

/** A PNG data URL carried whole: nothing but such data is put into a picture's address. */
export function isInlinePicture(content: string): boolean {
  return INLINE_PICTURE.test(content);
}

/** The page-image marker's inside: a page number, or (older texts) a PNG data URL. Null for anything else. */
export function pictureContent(markerInside: string): string | null {
  if (isInlinePicture(markerInside)) return markerInside;
  return PAGE_REFERENCE.test(`page:${markerInside}`) ? `page:${markerInside}` : null;
}

/** Both files are the same document as far as its pages and size can tell. */
export function sameShape(a: Pick<PictureFile, "pages" | "bytes">, b: Pick<PictureFile, "pages" | "bytes">): boolean {
  return a.pages === b.pages && a.bytes === b.bytes;
}

/** Why a chosen file cannot stand for the document's, in the user's words; null when it can. */
export function shapeMismatch(
  expected: Pick<PictureFile, "pages" | "bytes">,
  chosen: Pick<PictureFile, "pages" | "bytes">,
): string | null {
  if (sameShape(expected, chosen)) return null;
  if (expected.pages !== chosen.pages)
    return t("document.picture.otherPages", { chosen: chosen.pages, expected: expected.pages });
  return t("document.picture.otherSize", { chosen: chosen.bytes, expected: expected.bytes });
}
