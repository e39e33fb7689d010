// The document's cards, scrolling vertically, or the drop placeholder (with
// the last cleared document, which can be restored). When a
// run starts on a block, its card is scrolled smoothly into the middle of
// the list 100 ms later.
//
// A long document's cards are mounted a batch per animation frame: measured
// with 3,000 blocks, mounting them all at once kept the first paint waiting
// for seconds, while the first batch paints at once and the window stays
// responsive while the rest arrive.

import { ACCESSIBLE_TEXTS } from "../../shell/accessibleTexts";
import { FileText, Undo2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { BlockCard } from "./BlockCard";
import { useDocumentWorkspace } from "./context";
import { documentSelectors } from "./selectors";

export const SCROLL_DELAY_MS = 100;
export const CARDS_PER_FRAME = 40;

/** How many of the list's cards are mounted: one batch more each frame until all are. */
function useMountedCount(blockIds: readonly string[]): number {
  const [mounted, setMounted] = useState({ of: blockIds, count: CARDS_PER_FRAME });
  const current = mounted.of === blockIds ? mounted : { of: blockIds, count: CARDS_PER_FRAME };
  if (current !== mounted) setMounted(current);
  const done = current.count >= blockIds.length;
  useEffect(() => {
    if (done) return;
    const frame = requestAnimationFrame(() =>
      setMounted((m) => (m.of === blockIds ? { of: blockIds, count: m.count + CARDS_PER_FRAME } : m)),
    );
    return () => cancelAnimationFrame(frame);
  }, [blockIds, current.count, done]);
  return Math.min(current.count, blockIds.length);
}

/** The list's scroll offset that puts the card in its middle. */
export function centredOffset(cardTop: number, cardHeight: number, listHeight: number): number {
  return cardTop - listHeight / 2 + cardHeight / 2;
}

function useCentreRunningCard(list: React.RefObject<HTMLDivElement | null>) {
  const target = useDocumentWorkspace(documentSelectors.scrollTarget);
  useEffect(() => {
    if (target === null) return;
    const timer = setTimeout(() => {
      const element = list.current;
      const card = element?.querySelector<HTMLElement>(`[data-block-id="${target.id}"]`);
      if (!element || !card) return;
      element.scrollTo({
        top: centredOffset(card.offsetTop, card.offsetHeight, element.clientHeight),
        behavior: "smooth",
      });
    }, SCROLL_DELAY_MS);
    return () => clearTimeout(timer);
  }, [list, target]);
}

/** The last cleared document, until the next load. */
function Discarded() {
  const discarded = useDocumentWorkspace(documentSelectors.discarded);
  const restore = useDocumentWorkspace((s) => s.restoreDiscarded);
  if (discarded === null) return null;
  const translated = discarded.blocks.filter((block) => block.status === "done").length;
  return (
    <div
      role="status"
      data-discarded
      className="flex items-center gap-3 rounded-box bg-base-200 px-4 py-2 text-base text-base-content"
    >
      <span>{`已清空“${discarded.fileName}”（${translated}/${discarded.blocks.length} 段已译）`}</span>
      <button type="button" className="btn btn-sm btn-primary" onClick={restore}>
        <Undo2 aria-hidden="true" className="size-4" />
        恢复
      </button>
    </div>
  );
}

/** The filter of the blocks whose translation lacks glossary terms, shown once there are any. */
function MissingTermsFilter({ listed }: { listed: number | null }) {
  const count = useDocumentWorkspace(documentSelectors.missingTermsCount);
  const on = useDocumentWorkspace(documentSelectors.onlyMissingTerms);
  const setOnlyMissingTerms = useDocumentWorkspace((s) => s.setOnlyMissingTerms);
  if (count === 0 && !on) return null;
  return (
    <div className="flex items-center gap-3 px-4 pt-3 text-sm">
      <label className="flex cursor-pointer items-center gap-2">
        <input
          type="checkbox"
          className="checkbox checkbox-sm checkbox-warning"
          data-filter="missing-terms"
          checked={on}
          onChange={(event) => setOnlyMissingTerms(event.target.checked)}
        />
        {`只看缺少术语的段落（${count}）`}
      </label>
      {listed === 0 && <span className="text-base-content/75">没有缺少术语的段落</span>}
    </div>
  );
}

/** The ids of the cards shown, with each one's position in the document. */
function useListedBlocks(): { ids: readonly string[]; indexOf: (position: number) => number } {
  const blockIds = useDocumentWorkspace(documentSelectors.blockIds);
  // The same array while the listed positions are the same, so the cards mounted so far stay.
  const listed = useDocumentWorkspace(useShallow(documentSelectors.listedIndices));
  return useMemo(
    () =>
      listed === null
        ? { ids: blockIds, indexOf: (position) => position }
        : { ids: listed.map((i) => blockIds[i] ?? ""), indexOf: (position) => listed[position] ?? position },
    [blockIds, listed],
  );
}

export function BlockList() {
  const blockIds = useDocumentWorkspace(documentSelectors.blockIds);
  const listed = useListedBlocks();
  const list = useRef<HTMLDivElement>(null);
  const mounted = useMountedCount(listed.ids);
  useCentreRunningCard(list);
  if (blockIds.length === 0) {
    return (
      <div className="flex min-h-0 flex-1 flex-col items-center justify-center gap-3 text-base-content/75">
        <FileText aria-hidden="true" className="size-16" />
        <p className="text-lg">拖入文件开始翻译</p>
        <Discarded />
      </div>
    );
  }
  return (
    // Positioned, so each card's offsetTop is measured from the list.
    <div
      ref={list}
      role="region"
      aria-label={ACCESSIBLE_TEXTS.documentBlocks}
      tabIndex={0}
      className="relative min-h-0 flex-1 overflow-y-auto"
    >
      <MissingTermsFilter listed={listed.ids === blockIds ? null : listed.ids.length} />
      <div className="flex flex-col gap-3 p-4">
        {listed.ids.slice(0, mounted).map((id, position) => (
          <BlockCard key={id} index={listed.indexOf(position)} />
        ))}
      </div>
    </div>
  );
}
