// An image block's picture where it is shown: carried whole, or its page
// asked of the host while the picture is on screen (or near it) and let go
// when it leaves, so a long scan keeps only the pictures in view. Without
// the document's file (after a restart) it says so and offers to choose the
// file again.

import { useEffect, useRef, useState } from "react";
import { isInlinePicture, referencedPage, type PictureFile } from "./pagePictures";
import { needsOriginalFile, pagePicture } from "./pagePictureCache";
import { failureText } from "../completionRun";

/** True while `element` is within a screen of the view; always true where the engine cannot tell. */
function useNearView(element: React.RefObject<HTMLElement | null>): boolean {
  const [near, setNear] = useState(typeof IntersectionObserver === "undefined");
  useEffect(() => {
    const target = element.current;
    if (target === null || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((entries) => setNear(entries.some((entry) => entry.isIntersecting)), {
      rootMargin: "100% 0px",
    });
    observer.observe(target);
    return () => observer.disconnect();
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

  if (isInlinePicture(content)) return <img src={content} alt="Source" className={className} />;
  if (page === null) return <p className="text-sm text-error">这一段的图片无效。</p>;
  return (
    <div ref={frame} data-page-picture={page} className="min-h-24">
      {path === null ? (
        <div className="flex flex-col items-start gap-2 rounded-box bg-warning/15 p-3 text-sm">
          <p>{needsOriginalFile(page)}</p>
          {onChooseFile && (
            <button type="button" className="btn btn-xs" onClick={onChooseFile}>
              选择原文件
            </button>
          )}
        </div>
      ) : drawn === null ? (
        <div aria-label={`第 ${page} 页`} className="skeleton mx-auto h-48 w-36" />
      ) : "url" in drawn ? (
        <img src={drawn.url} alt="Source" className={className} />
      ) : (
        <p className="text-sm text-error">{`第 ${page} 页的图片无法绘制：${drawn.failure}`}</p>
      )}
    </div>
  );
}
