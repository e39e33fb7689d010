import { describe, expect, it } from "vitest";
import { centredOffset, heightIn, indexAt, layoutList, listHeight, placeItems, visibleRange } from "./virtualWindow";

// Heights 100, 50, 200, 100, 100 with a gap of 10: items start at 0, 110, 170, 380, 490; the list ends at 590.
const HEIGHTS = [100, 50, 200, 100, 100];
const layout = layoutList(HEIGHTS.length, (i) => HEIGHTS[i] ?? 0, 10);

describe("the layout of a list of measured and estimated items", () => {
  it("starts each item after the heights and gaps before it, with no gap after the last", () => {
    expect([...layout.starts]).toEqual([0, 110, 170, 380, 490, 590]);
    expect(listHeight(layout)).toBe(590);
    expect(HEIGHTS.map((_, i) => heightIn(layout, i))).toEqual(HEIGHTS);
    expect(listHeight(layoutList(0, () => 100, 10))).toBe(0);
  });

  it.each([
    [-50, 0],
    [0, 0],
    [105, 0], // in the gap after item 0
    [110, 1],
    [379, 2],
    [590, 4],
    [10_000, 4],
  ])("finds the item at offset %d: %d", (offset, index) => {
    expect(indexAt(layout, offset)).toBe(index);
  });
});

describe("the items a viewport mounts", () => {
  it.each([
    { top: 0, height: 100, overscan: 0, range: [0, 1] },
    { top: 0, height: 110, overscan: 0, range: [0, 1] }, // item 1 starts at the bottom edge: not on screen
    { top: 0, height: 111, overscan: 0, range: [0, 2] },
    { top: 150, height: 100, overscan: 0, range: [1, 3] },
    { top: 150, height: 100, overscan: 50, range: [0, 3] },
    { top: 400, height: 1000, overscan: 0, range: [3, 5] },
    { top: 0, height: 0, overscan: 0, range: [0, 1] }, // a list not laid out yet still mounts its first item
    { top: 2000, height: 100, overscan: 0, range: [4, 5] }, // scrolled past the end (the list shrank)
  ])("viewport at $top, $height tall, overscan $overscan: $range", ({ top, height, overscan, range }) => {
    const { start, end } = visibleRange(layout, top, height, overscan);
    expect([start, end]).toEqual(range);
  });

  it("mounts nothing of an empty list", () => {
    expect(
      visibleRange(
        layoutList(0, () => 1, 0),
        0,
        500,
        100,
      ),
    ).toEqual({ start: 0, end: 0 });
  });

  it("keeps a long list's mounted items bounded by the viewport wherever it is", () => {
    const long = layoutList(3000, (i) => 80 + (i % 7) * 40, 12);
    for (const top of [0, 12_345, listHeight(long) - 900]) {
      const { start, end } = visibleRange(long, top, 900, 300);
      expect(end - start).toBeLessThanOrEqual(Math.ceil((900 + 2 * 300) / 92) + 2);
      expect(long.starts[start]).toBeLessThanOrEqual(Math.max(0, top - 300));
      expect(long.starts[end - 1]! + heightIn(long, end - 1)).toBeGreaterThanOrEqual(top + 900);
    }
  });
});

describe("placing the mounted items", () => {
  const place = (range: [number, number], pinned: number[] = []) => {
    const { items, spaceAfter } = placeItems(layout, { start: range[0], end: range[1] }, pinned);
    return { placed: items.map(({ index, spaceBefore }) => [index, spaceBefore]), spaceAfter };
  };

  it("puts every mounted item where the whole list would, the space after reaching the end", () => {
    // Item 2 after the room of items 0 and 1 and their gaps; item 3 after one gap.
    expect(place([2, 4])).toEqual({
      placed: [
        [2, 170],
        [3, 10],
      ],
      spaceAfter: 110,
    });
    expect(place([0, 5])).toEqual({
      placed: [
        [0, 0],
        [1, 10],
        [2, 10],
        [3, 10],
        [4, 10],
      ],
      spaceAfter: 0,
    });
  });

  it("mounts a pinned item outside the range in its place, once", () => {
    expect(place([3, 5], [0])).toEqual({
      placed: [
        [0, 0],
        [3, 280],
        [4, 10],
      ],
      spaceAfter: 0,
    });
    expect(place([0, 2], [4, 1])).toEqual({
      placed: [
        [0, 0],
        [1, 10],
        [4, 330],
      ],
      spaceAfter: 0,
    });
    expect(place([0, 1], [7, -1])).toEqual({ placed: [[0, 0]], spaceAfter: 490 });
  });

  it("adds up, item by item, to the list's height", () => {
    const { items, spaceAfter } = placeItems(layout, { start: 1, end: 3 }, [4]);
    const total = items.reduce((sum, { index, spaceBefore }) => sum + spaceBefore + heightIn(layout, index), 0);
    expect(total + spaceAfter).toBe(listHeight(layout));
  });

  it("centres an item in the viewport", () => {
    expect(centredOffset(1000, 200, 600)).toBe(800);
  });
});
