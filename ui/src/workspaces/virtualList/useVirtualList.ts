// A list that mounts only the items near its viewport (virtualWindow.ts does
// the arithmetic). Mounted items are measured as they render; the rest are
// estimated at the mean height measured so far. The item at the top of the
// viewport stays where it is on screen when heights above it become known,
// so measuring never makes the list jump. An item holding the focus stays
// mounted when it scrolls away, so the keyboard does not lose its place.
//
// Items sit in the normal flow, each after a top margin that leaves the room
// of the unmounted items before it; the list's content is a flow root so that
// the first margin stays inside it.

import { useCallback, useLayoutEffect, useMemo, useReducer, useRef, useState, type FocusEvent } from "react";
import {
  centredOffset,
  heightIn,
  indexAt,
  layoutList,
  placeItems,
  visibleRange,
  type ItemRange,
  type ListLayout,
} from "./virtualWindow";

export interface VirtualListOptions {
  count: number;
  /** A stable key of item `index` (its measured height is kept under it). */
  keyOf(index: number): string;
  /** The scrolling element that holds the list. */
  scroller: React.RefObject<HTMLElement | null>;
  /** Pixels between two items. */
  gap: number;
  /** Pixels above and below the viewport whose items are mounted too. */
  overscan?: number;
  /** Height of an item before any is measured. */
  estimate?: number;
  /** Lists of at most this many items mount them all, which costs less than keeping count. */
  mountAllUpTo?: number;
}

export interface VirtualItem {
  index: number;
  key: string;
  /** The item's top margin. */
  spaceBefore: number;
}

const KEY_ATTRIBUTE = "data-virtual-key";

const sameRange = (a: ItemRange, b: ItemRange) => a.start === b.start && a.end === b.end;

export function useVirtualList<Content extends HTMLElement = HTMLDivElement>({
  count,
  keyOf,
  scroller,
  gap,
  overscan = 600,
  estimate: firstEstimate = 160,
  mountAllUpTo = 0,
}: VirtualListOptions) {
  const measured = useRef(new Map<string, number>());
  const [measurements, measuredMore] = useReducer((n: number) => n + 1, 0);
  const [, viewportMoved] = useReducer((n: number) => n + 1, 0);
  const [pinnedKey, setPinnedKey] = useState<string | null>(null);
  const content = useRef<Content>(null);
  const viewport = useRef({ top: 0, height: 0 });
  const anchor = useRef({ index: 0, delta: 0 });
  const mountAll = count <= mountAllUpTo;

  const layout = useMemo(() => {
    void measurements;
    const heights = measured.current;
    let sum = 0;
    for (const height of heights.values()) sum += height;
    const estimate = heights.size > 0 ? sum / heights.size : firstEstimate;
    return layoutList(count, (i) => heights.get(keyOf(i)) ?? estimate, gap);
  }, [count, keyOf, gap, firstEstimate, measurements]);
  const layoutNow = useRef<ListLayout>(layout);
  layoutNow.current = layout;

  const rangeOf = useCallback(
    (current: ListLayout): ItemRange =>
      mountAll
        ? { start: 0, end: count }
        : visibleRange(current, viewport.current.top, viewport.current.height, overscan),
    [mountAll, count, overscan],
  );
  const range = rangeOf(layout);
  const shownRange = useRef(range);
  shownRange.current = range;

  // Where the viewport is; a new render only when it shows other items.
  const readViewport = useCallback(() => {
    const element = scroller.current;
    const list = content.current;
    if (!element || !list) return;
    const top = element.scrollTop - list.offsetTop;
    viewport.current = { top, height: element.clientHeight };
    const index = indexAt(layoutNow.current, top);
    anchor.current = { index, delta: top - (layoutNow.current.starts[index] ?? 0) };
    if (!sameRange(rangeOf(layoutNow.current), shownRange.current)) viewportMoved();
  }, [scroller, rangeOf]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return undefined;
    readViewport();
    element.addEventListener("scroll", readViewport, { passive: true });
    const resized = new ResizeObserver(readViewport);
    resized.observe(element);
    return () => {
      element.removeEventListener("scroll", readViewport);
      resized.disconnect();
    };
  }, [scroller, readViewport]);

  // Heights above the viewport changed: scroll by as much, so what is on screen stays put.
  useLayoutEffect(() => {
    const element = scroller.current;
    const list = content.current;
    if (mountAll || !element || !list) return;
    const { index, delta } = anchor.current;
    if (index >= count) return;
    const wanted = list.offsetTop + (layout.starts[index] ?? 0) + delta;
    if (Math.abs(element.scrollTop - wanted) >= 1) element.scrollTop = wanted;
    readViewport();
  }, [layout, mountAll, count, scroller, readViewport]);

  const observer = useMemo(
    () =>
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver((entries) => {
            let changed = false;
            for (const entry of entries) {
              const key = (entry.target as HTMLElement).getAttribute(KEY_ATTRIBUTE);
              const height = entry.borderBoxSize?.[0]?.blockSize ?? (entry.target as HTMLElement).offsetHeight;
              if (key === null || height <= 0 || Math.abs((measured.current.get(key) ?? -1) - height) < 0.5) continue;
              measured.current.set(key, height);
              changed = true;
            }
            if (changed) measuredMore();
          }),
    [],
  );
  useLayoutEffect(() => () => observer?.disconnect(), [observer]);

  /** The ref of a mounted item's element: it is measured while mounted. */
  const measure = useCallback(
    (element: HTMLElement | null) => {
      if (!element || !observer) return undefined;
      observer.observe(element);
      return () => observer.unobserve(element);
    },
    [observer],
  );

  const pinned = useMemo(() => {
    if (pinnedKey === null) return [];
    for (let i = 0; i < count; i++) if (keyOf(i) === pinnedKey) return [i];
    return [];
  }, [pinnedKey, count, keyOf]);
  const placed = placeItems(layout, range, pinned);
  const items: VirtualItem[] = placed.items.map(({ index, spaceBefore }) => ({
    index,
    key: keyOf(index),
    spaceBefore: mountAll ? (index > 0 ? gap : 0) : spaceBefore,
  }));

  /** Scrolls so that item `index` is in the middle of the viewport. */
  const scrollToIndex = useCallback(
    (index: number, behavior: ScrollBehavior) => {
      const element = scroller.current;
      const list = content.current;
      const current = layoutNow.current;
      if (!element || !list || index < 0 || index >= count) return;
      const top = list.offsetTop + (current.starts[index] ?? 0);
      element.scrollTo({ top: centredOffset(top, heightIn(current, index), element.clientHeight), behavior });
    },
    [scroller, count],
  );

  const focusProps = {
    onFocus(event: FocusEvent<HTMLElement>) {
      const item = (event.target as HTMLElement).closest(`[${KEY_ATTRIBUTE}]`);
      setPinnedKey(item?.getAttribute(KEY_ATTRIBUTE) ?? null);
    },
    onBlur(event: FocusEvent<HTMLElement>) {
      const next = event.relatedTarget as Node | null;
      if (!next || !event.currentTarget.contains(next)) setPinnedKey(null);
    },
  };

  return {
    /** The ref of the element that holds the items (inside the scroller). */
    content,
    items,
    spaceAfter: mountAll ? 0 : placed.spaceAfter,
    measure,
    scrollToIndex,
    focusProps,
    /** The attribute each item's element carries, with its key. */
    keyAttribute: KEY_ATTRIBUTE,
  };
}
