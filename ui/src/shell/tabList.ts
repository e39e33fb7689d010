// Keyboard movement in a tab list (arrow keys, Home, End) with one tab in the
// Tab order at a time: the chosen one. Choosing follows the focus, as the tabs
// show their views at once.

import { useEffect, useRef, type KeyboardEvent } from "react";

export type TabOrientation = "horizontal" | "vertical";

/** The index a key moves to from `index` among `count` tabs, wrapping at the ends; null for any other key. */
export function tabIndexAfterKey(
  key: string,
  index: number,
  count: number,
  orientation: TabOrientation,
): number | null {
  const [back, forward] = orientation === "horizontal" ? ["ArrowLeft", "ArrowRight"] : ["ArrowUp", "ArrowDown"];
  if (count === 0) return null;
  switch (key) {
    case back:
      return (index - 1 + count) % count;
    case forward:
      return (index + 1) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

export function useTabList<T extends string>(
  ids: readonly T[],
  chosen: T,
  choose: (id: T) => void,
  orientation: TabOrientation,
) {
  const tabs = useRef(new Map<T, HTMLElement>());
  const focusAfterChoice = useRef<T | null>(null);
  // After the chosen view is drawn: a view that takes the focus when it appears
  // (the text workspace's input) must not pull it out of the tab list.
  useEffect(() => {
    if (focusAfterChoice.current !== chosen) return;
    focusAfterChoice.current = null;
    tabs.current.get(chosen)?.focus();
  }, [chosen]);
  const onKeyDown = (event: KeyboardEvent) => {
    const next = tabIndexAfterKey(event.key, ids.indexOf(chosen), ids.length, orientation);
    const id = next === null ? undefined : ids[next];
    if (id === undefined) return;
    event.preventDefault();
    tabs.current.get(id)?.focus();
    if (id === chosen) return;
    focusAfterChoice.current = id;
    choose(id);
  };
  /** The props of the tab `id`: its place in the Tab order and the handle to focus it. */
  const tabProps = (id: T) => ({
    tabIndex: id === chosen ? 0 : -1,
    ref: (element: HTMLElement | null) => {
      if (element === null) tabs.current.delete(id);
      else tabs.current.set(id, element);
    },
  });
  return { onKeyDown, tabProps };
}
