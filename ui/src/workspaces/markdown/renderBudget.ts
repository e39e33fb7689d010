// How much of a long answer is parsed and drawn in one animation frame.
// Segments already on screen are not parsed again, so while an answer
// streams a frame costs little; but when many new segments arrive at once
// (the frames were starved while a fast stream flooded the page, or a long
// text is shown whole) parsing them all in one task would hold the page for
// hundreds of milliseconds. The view then shows them a budget's worth per
// frame until it has caught up. This is display only: the text itself is
// never held back.

/** UTF-16 units of new Markdown parsed in one frame, once the first segment is shown. */
export const MARKDOWN_CHARS_PER_FRAME = 1500;

/**
 * The first frame of a new text parses less: it also pays for laying out the
 * pane afresh, which made it several times dearer than the frames after it.
 */
export const FIRST_FRAME_CHARS = 300;

/** The budget of the `frame`th frame (from 0) of a new text: doubling from the first frame's up to the full one. */
export function frameBudget(frame: number): number {
  return Math.min(MARKDOWN_CHARS_PER_FRAME, FIRST_FRAME_CHARS * 2 ** Math.max(0, frame));
}

/**
 * Segments of a replaced text removed per frame. A replaced text is hidden at
 * once and taken apart over the following frames: removing hundreds of
 * segments in one task held the page for a quarter of a second.
 */
export const SEGMENTS_REMOVED_PER_FRAME = 40;

/**
 * How many of `segments` to show now, when the last frame showed `shownBefore`
 * of the same growing text (0 for a new text). The last segment shown before
 * may have grown and is counted again; new segments follow while the budget
 * lasts, at least one. Never fewer than shown before.
 */
export function segmentsToShow(
  segments: readonly string[],
  shownBefore: number,
  budget = MARKDOWN_CHARS_PER_FRAME,
): number {
  const kept = Math.min(shownBefore, segments.length);
  let shown = Math.max(0, kept - 1);
  let chars = 0;
  while (shown < segments.length) {
    const length = segments[shown]?.length ?? 0;
    // What the last frame showed is shown again, and at least one new segment.
    if (shown > kept && chars + length > budget) break;
    chars += length;
    shown += 1;
  }
  return shown;
}
