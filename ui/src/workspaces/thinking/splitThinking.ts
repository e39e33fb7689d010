// A completion's text split into the model's thinking and its answer. Models
// that think inline wrap their thinking in <think>…</think>; a chat template
// may open the block itself, so only the closing tag arrives, and then
// everything before it was thinking. The text grows piece by piece, so a tag
// may be cut anywhere: a tail that could still become a tag is held back until
// the next piece (or the end) decides. Pure.

export const OPEN_TAG = "<think>";
export const CLOSE_TAG = "</think>";

export interface SplitText {
  /** What the model answers: every thinking block removed. */
  readonly answer: string;
  /** Everything between the tags (and before a lone closing tag). */
  readonly thinking: string;
  /** A block is open: the model is thinking now. */
  readonly inThinking: boolean;
  /** A closing tag came without its opening tag: the model opens its block implicitly. */
  readonly implicitOpen: boolean;
}

/** The length of the longest tail of `text` that is a proper start of `tag`. */
function partialTagAtEnd(text: string, tag: string): number {
  for (let length = Math.min(tag.length - 1, text.length); length > 0; length -= 1) {
    if (text.endsWith(tag.slice(0, length))) return length;
  }
  return 0;
}

/**
 * Splits `text`, the whole text received so far. `opensImplicitly`: the model
 * is known to start inside a thinking block (at the end, a text that never
 * closed one is read as a plain answer). `final`: nothing more comes, so a
 * held-back tail is text after all.
 *
 * Blocks do not nest: inside a block an opening tag is thinking text, and the
 * first closing tag ends the block. White space at the start of the answer
 * after a block is dropped (models put line breaks after the closing tag).
 */
export function splitThinking(text: string, opensImplicitly = false, final = false): SplitText {
  let answer = "";
  let thinking = "";
  let inThinking = opensImplicitly;
  let implicitOpen = false;
  let afterBlock = false;
  let closed = false;
  let position = 0;
  if (opensImplicitly) {
    // The same model may open its block itself another time.
    const start = text.length - text.trimStart().length;
    if (text.startsWith(OPEN_TAG, start)) position = start + OPEN_TAG.length;
  }

  const addAnswer = (piece: string) => {
    const kept = afterBlock ? piece.replace(/^\s+/u, "") : piece;
    if (kept !== "") afterBlock = false;
    answer += kept;
  };

  while (position < text.length) {
    const close = text.indexOf(CLOSE_TAG, position);
    if (inThinking) {
      if (close === -1) {
        const rest = text.slice(position);
        const held = final ? 0 : partialTagAtEnd(rest, CLOSE_TAG);
        thinking += rest.slice(0, rest.length - held);
        position = text.length;
        break;
      }
      thinking += text.slice(position, close);
      position = close + CLOSE_TAG.length;
      inThinking = false;
      closed = true;
      afterBlock = true;
      continue;
    }
    const open = text.indexOf(OPEN_TAG, position);
    if (close !== -1 && (open === -1 || close < open)) {
      // A closing tag without an opening one: all that came before was thinking.
      thinking += answer + text.slice(position, close);
      answer = "";
      position = close + CLOSE_TAG.length;
      implicitOpen = true;
      afterBlock = true;
      continue;
    }
    if (open === -1) {
      const rest = text.slice(position);
      const held = final ? 0 : Math.max(partialTagAtEnd(rest, OPEN_TAG), partialTagAtEnd(rest, CLOSE_TAG));
      addAnswer(rest.slice(0, rest.length - held));
      position = text.length;
      break;
    }
    addAnswer(text.slice(position, open));
    position = open + OPEN_TAG.length;
    inThinking = true;
  }
  // A model expected to open its block implicitly that never closed one did not think this time.
  if (final && opensImplicitly && !closed) return splitThinking(text, false, true);
  return { answer, thinking, inThinking, implicitOpen };
}
