// An image block's picture where it is shown: carried whole, or its page
// asked of the host while the picture is on screen (or near it) and let go
// when it leaves, so a long scan keeps only the pictures in view. Without
// the document's file (after a restart) it says so and offers to choose the
// file again.

import { useEffect, useRef, useState } from "react";
import { isInlinePicture, referencedPage, type PictureFile } from "./pagePictures";
import { needsOriginalFile, pagePicture } from "./pagePictureCache";
import { failureText } from "../completionRun";
import { useTranslation } from "../../i18n";
import { PictureImage } from "../PictureImage";

/** The element whose scrolling moves `element`, or null for the page itself. */
function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === "auto" || overflowY === "scroll") return node;
  }
  return null;
}

/**
 * True once `element` comes within a screen of what its list shows, false
 * again once it is three screens away (apart enough that a picture's own
 * height cannot move it in and out); always true where the engine cannot tell.
 */
function useNearView(element: React.RefObject<HTMLElement | null>): boolean {
  const [near, setNear] = useState(typeof IntersectionObserver === "undefined");
  useEffect(() => {
    const target = element.current;
    if (target === null || typeof IntersectionObserver === "undefined") return;
    // The margins reach past what the list shows only when the list itself is the root: a scrolling ancestor
    // clips what the view would see. A card's contents off screen are not laid out (content-visibility), so
    // they never intersect: the card is watched.
    const root = scrollingAncestor(target);
    const watched = target.closest("article") ?? target;
    const coming = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setNear(true), {
      root,
      rootMargin: "100% 0px",
    });
    const going = new IntersectionObserver((entries) => entries.every((e) => !e.isIntersecting) && setNear(false), {
      root,
      rootMargin: "300% 0px",
    });
    coming.observe(watched);
    going.observe(watched);
    return () => {
      coming.disconnect();
      going.disconnect();
    };
  }, [element]);
  return near;
}

type Drawn = { readonly url: string } | { readonly failure: string } | null;

interface PagePictureProps {
  content: string;
  file: PictureFile | null;
  /** Offered when the page cannot be drawn for want of its file. */
  onChooseFile?: () => void;
  className: string;
}

export function PagePicture({ content, file, onChooseFile, className }: PagePictureProps) {
  const frame = useRef<HTMLDivElement>(null);
  const near = useNearView(frame);
  const page = referencedPage(content);
  const path = file?.path ?? null;
  const [drawn, setDrawn] = useState<Drawn>(null);
  const { t } = useTranslation();

  useEffect(() => {
    if (page === null || path === null || !near) {
      setDrawn(null);
      return;
    }
    let current = true;
    pagePicture(path, page).then(
      (url) => current && setDrawn({ url }),
      (failure: unknown) => current && setDrawn({ failure: failureText(failure) }),
    );
    return () => {
      current = false;
    };
  }, [page, path, near]);

  if (isInlinePicture(content))
    return <PictureImage src={content} alt={t("document.picture.source")} className={className} />;
  if (page === null) return <p className="text-sm text-error">{t("document.picture.invalid")}</p>;
  return (
    <div ref={frame} data-page-picture={page} className="min-h-24">
      {path === null ? (
        <div className="flex flex-col items-start gap-2 rounded-box bg-warning/15 p-3 text-sm">
          <p>{needsOriginalFile(page)}</p>
          {onChooseFile && (
            <button type="button" className="btn btn-xs" onClick={onChooseFile}>
              {t("document.picture.chooseFile")}
            </button>
          )}
        </div>
      ) : drawn === null ? (
        // As tall as a portrait page's picture will be, so that pictures arriving move the list little.
        <div aria-label={t("document.picture.page", { page })} className={`${className} skeleton h-96 w-72`} />
      ) : "url" in drawn ? (
        <PictureImage src={drawn.url} alt={t("document.picture.source")} className={className} />
      ) : (
        <p className="text-sm text-error">{t("document.picture.failed", { page, reason: drawn.failure })}</p>
      )}
    </div>
  );
}
