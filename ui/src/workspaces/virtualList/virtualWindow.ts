// The arithmetic of a list that mounts only the items near its viewport:
// where each item starts, given the heights measured so far and an estimate
// for the rest, which items a viewport (plus an overscan margin) touches, and
// the space to leave before each mounted item so that it sits where the whole
// list would put it. Offsets are in pixels from the top of the list's content.

export interface ListLayout {
  /** Where item i starts; one entry more than there are items, the last being the end of the list. */
  readonly starts: Float64Array;
  /** Space between two items. */
  readonly gap: number;
}

/** Items of `count`, item i `heightOf(i)` tall, with `gap` between two items. */
export function layoutList(count: number, heightOf: (index: number) => number, gap: number): ListLayout {
  const starts = new Float64Array(count + 1);
  let at = 0;
  for (let i = 0; i < count; i++) {
    starts[i] = at;
    at += heightOf(i) + (i + 1 < count ? gap : 0);
  }
  starts[count] = at;
  return { starts, gap };
}

export const itemCount = (layout: ListLayout) => layout.starts.length - 1;
export const listHeight = (layout: ListLayout) => layout.starts[itemCount(layout)] ?? 0;

/** The height the layout gives item `index`. */
export function heightIn(layout: ListLayout, index: number): number {
  const { starts } = layout;
  const next = index + 1 < itemCount(layout) ? layout.gap : 0;
  return (starts[index + 1] ?? 0) - (starts[index] ?? 0) - next;
}

/** The item at `offset`: the last one that starts at or before it (0 for an empty list or above the top). */
export function indexAt(layout: ListLayout, offset: number): number {
  const { starts } = layout;
  let low = 0;
  let high = itemCount(layout) - 1;
  if (high < 0) return 0;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if ((starts[middle] ?? 0) <= offset) low = middle;
    else high = middle - 1;
  }
  return low;
}

export interface ItemRange {
  /** First item mounted. */
  readonly start: number;
  /** One past the last item mounted. */
  readonly end: number;
}

/** The items that meet [top - overscan, top + height + overscan]; at least one while there are any. */
export function visibleRange(layout: ListLayout, top: number, height: number, overscan: number): ItemRange {
  const count = itemCount(layout);
  if (count === 0) return { start: 0, end: 0 };
  const start = indexAt(layout, top - overscan);
  const last = indexAt(layout, top + Math.max(height, 0) + overscan);
  // An item that starts exactly at the bottom edge is not on screen, but one item always is.
  const end = (layout.starts[last] ?? 0) < top + height + overscan || last === start ? last + 1 : last;
  return { start, end };
}

export interface Placement {
  readonly index: number;
  /** Space between the end of the previous mounted item (or the list's top) and this item. */
  readonly spaceBefore: number;
}

/**
 * Where to put the mounted items, `range` and any `pinned` ones outside it (a
 * focused item that scrolled away stays mounted), in list order, and the space
 * after the last one to the end of the list.
 */
export function placeItems(
  layout: ListLayout,
  range: ItemRange,
  pinned: readonly number[] = [],
): { items: Placement[]; spaceAfter: number } {
  const count = itemCount(layout);
  const indices: number[] = [];
  for (let i = range.start; i < Math.min(range.end, count); i++) indices.push(i);
  for (const index of pinned) {
    if (index >= 0 && index < count && (index < range.start || index >= range.end)) indices.push(index);
  }
  indices.sort((a, b) => a - b);
  const { starts } = layout;
  let end = 0;
  const items: Placement[] = [];
  for (const index of indices) {
    const start = starts[index] ?? 0;
    items.push({ index, spaceBefore: start - end });
    end = start + heightIn(layout, index);
  }
  return { items, spaceAfter: Math.max(0, listHeight(layout) - end) };
}

/** The scroll offset that puts an item of `itemHeight` starting at `itemTop` in the middle of a viewport of `viewport`. */
export function centredOffset(itemTop: number, itemHeight: number, viewport: number): number {
  return itemTop - viewport / 2 + itemHeight / 2;
}
