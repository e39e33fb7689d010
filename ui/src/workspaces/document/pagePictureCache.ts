// The page's few last page pictures, fetched from the host one page at a
// time: a shown card, a sent block, the comparison reader and the Word export
// ask here, so a page shown and then sent is drawn once, and the pictures of
// a long scan never pile up in the page (the host keeps a small cache of its
// own). Requests for the same page while one is under way share it.

import { services } from "../../host/services";
import { t } from "../../i18n";
import { isInlinePicture, referencedPage, type PictureFile } from "./pagePictures";

const KEPT_PICTURES = 12;

const kept = new Map<string, string>(); // in use order, oldest first
const pending = new Map<string, Promise<string>>();

const keyOf = (path: string, page: number) => `${page}\u0000${path}`;

/** The picture of page `page` of the file at `path`, as a PNG data URL; rejects with the host's reason. */
export function pagePicture(path: string, page: number): Promise<string> {
  const key = keyOf(path, page);
  const known = kept.get(key);
  if (known !== undefined) {
    kept.delete(key);
    kept.set(key, known);
    return Promise.resolve(known);
  }
  const under = pending.get(key);
  if (under) return under;
  const request = services
    .renderDocumentPage(path, page)
    .then((picture) => {
      kept.set(key, picture);
      for (const oldest of kept.keys()) {
        if (kept.size <= KEPT_PICTURES) break;
        kept.delete(oldest);
      }
      return picture;
    })
    .finally(() => pending.delete(key));
  pending.set(key, request);
  return request;
}

/** How many pictures the page keeps now. */
export function keptPictures(): number {
  return kept.size;
}

/** For tests: nothing kept. */
export function forgetPagePictures(): void {
  kept.clear();
  pending.clear();
}

/** Why a page cannot be drawn while its file is unknown (after a restart). */
export const needsOriginalFile = (page: number) => t("document.picture.needsFile", { page });

/** An image block's picture as a PNG data URL: carried whole, or its page drawn from `file`. Rejects with the reason. */
export async function pictureOf(content: string, file: PictureFile | null): Promise<string> {
  if (isInlinePicture(content)) return content;
  const page = referencedPage(content);
  if (page === null) throw new Error(t("document.picture.invalid"));
  if (file === null || file.path === null) throw new Error(needsOriginalFile(page));
  return pagePicture(file.path, page);
}
