// The document's cards, scrolling vertically, or the drop placeholder (with
// the last cleared document, which can be restored). When a
// run starts on a block, its card is scrolled smoothly into the middle of
// the list 100 ms later.
//
// A long document mounts only the cards near the viewport: with all of
// 3,000 cards mounted, every change of the store ran each card's readings,
// and the end of a run redrew them all, which held the page for about a
// minute; the page's memory grew with every card drawn.

import { FileText, Undo2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef } from "react";
import { useTranslation } from "../../i18n";
import { useShallow } from "zustand/react/shallow";
import { useVirtualList } from "../virtualList/useVirtualList";
import { BlockCard } from "./BlockCard";
import { useDocumentWorkspace } from "./context";
import { documentSelectors } from "./selectors";

export const SCROLL_DELAY_MS = 100;
/** Documents of at most this many blocks have all their cards mounted. */
export const MOUNT_ALL_UP_TO = 60;
/** Pixels between two cards (Tailwind's gap-3). */
const CARD_GAP = 12;

/** Scrolls the card of the block a run starts on into the middle of the list. */
function useCentreRunningCard(
  ids: readonly string[],
  scrollToIndex: (index: number, behavior: ScrollBehavior) => void,
) {
  const target = useDocumentWorkspace(documentSelectors.scrollTarget);
  useEffect(() => {
    if (target === null) return;
    const timer = setTimeout(() => {
      const position = ids.indexOf(target.id);
      if (position >= 0) scrollToIndex(position, "smooth");
    }, SCROLL_DELAY_MS);
    return () => clearTimeout(timer);
  }, [ids, target, scrollToIndex]);
}

/** The last cleared document, until the next load. */
function Discarded() {
  const discarded = useDocumentWorkspace(documentSelectors.discarded);
  const restore = useDocumentWorkspace((s) => s.restoreDiscarded);
  const { t } = useTranslation();
  if (discarded === null) return null;
  const translated = discarded.blocks.filter((block) => block.status === "done").length;
  return (
    <div
      role="status"
      data-discarded
      className="flex items-center gap-3 rounded-box bg-base-200 px-4 py-2 text-base text-base-content"
    >
      <span>
        {t("document.blockList.discarded", {
          fileName: discarded.fileName,
          translated,
          total: discarded.blocks.length,
        })}
      </span>
      <button type="button" className="btn btn-sm btn-primary" onClick={restore}>
        <Undo2 aria-hidden="true" className="size-4" />
        {t("document.blockList.restore")}
      </button>
    </div>
  );
}

/** The filter of the blocks whose translation lacks glossary terms, shown once there are any. */
function MissingTermsFilter({ listed }: { listed: number | null }) {
  const count = useDocumentWorkspace(documentSelectors.missingTermsCount);
  const on = useDocumentWorkspace(documentSelectors.onlyMissingTerms);
  const setOnlyMissingTerms = useDocumentWorkspace((s) => s.setOnlyMissingTerms);
  const { t } = useTranslation();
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
        {t("document.blockList.onlyMissingTerms", { count })}
      </label>
      {listed === 0 && <span className="text-base-content/75">{t("document.blockList.noMissingTerms")}</span>}
    </div>
  );
}

/** The ids of the cards shown, with each one's position in the document. */
function useListedBlocks(): { ids: readonly string[]; filtered: boolean; indexOf: (position: number) => number } {
  const blockIds = useDocumentWorkspace(documentSelectors.blockIds);
  // The same array while the listed positions are the same, so the cards mounted so far stay.
  const listed = useDocumentWorkspace(useShallow(documentSelectors.listedIndices));
  return useMemo(
    () =>
      listed === null
        ? { ids: blockIds, filtered: false, indexOf: (position) => position }
        : {
            ids: listed.map((i) => blockIds[i] ?? ""),
            filtered: true,
            indexOf: (position) => listed[position] ?? position,
          },
    [blockIds, listed],
  );
}

/** The cards, only those near the viewport of a long document mounted. */
function Cards({ listed }: { listed: ReturnType<typeof useListedBlocks> }) {
  const { t } = useTranslation();
  const list = useRef<HTMLDivElement>(null);
  const { ids, indexOf } = listed;
  const keyOf = useCallback((position: number) => ids[position] ?? "", [ids]);
  const cards = useVirtualList({
    count: ids.length,
    keyOf,
    scroller: list,
    gap: CARD_GAP,
    mountAllUpTo: MOUNT_ALL_UP_TO,
  });
  useCentreRunningCard(ids, cards.scrollToIndex);
  return (
    // Positioned, so the cards' offsets are measured from the list.
    <div
      ref={list}
      role="region"
      aria-label={t("a11y.documentBlocks")}
      tabIndex={0}
      className="relative min-h-0 flex-1 overflow-y-auto"
    >
      <MissingTermsFilter listed={listed.filtered ? ids.length : null} />
      <div className="p-4">
        <div
          ref={cards.content}
          className="flow-root"
          style={{ paddingBottom: cards.spaceAfter }}
          {...cards.focusProps}
        >
          {cards.items.map(({ index: position, key, spaceBefore }) => (
            <div key={key} ref={cards.measure} {...{ [cards.keyAttribute]: key }} style={{ marginTop: spaceBefore }}>
              <BlockCard index={indexOf(position)} />
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

export function BlockList() {
  const blockIds = useDocumentWorkspace(documentSelectors.blockIds);
  const listed = useListedBlocks();
  const { t } = useTranslation();
  if (blockIds.length === 0) {
    return (
      <div className="flex min-h-0 flex-1 flex-col items-center justify-center gap-3 text-base-content/75">
        <FileText aria-hidden="true" className="size-16" />
        <p className="text-lg">{t("document.blockList.dropHint")}</p>
        <Discarded />
      </div>
    );
  }
  return <Cards listed={listed} />;
}
