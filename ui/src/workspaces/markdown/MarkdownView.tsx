// A translation shown as formatted text: single line feeds doubled, then
// CommonMark without extensions. Raw HTML stays literal text, and link and
// image addresses pass react-markdown's filter (relative, http, https, irc,
// ircs, mailto, xmpp; any other is emptied). A clicked http or https link
// opens in the system's handler; the page itself never navigates. A long
// backlog of new text is drawn a frame's budget at a time, and a replaced
// text is taken apart over frames (renderBudget.ts).

import {
  Fragment,
  memo,
  useLayoutEffect,
  useMemo,
  useReducer,
  useRef,
  type AnchorHTMLAttributes,
  type MouseEvent,
} from "react";
import Markdown, { type Components, type ExtraProps } from "react-markdown";
import { desktop } from "../../host/desktop";
import { segmentAnswer, type SegmentedAnswer } from "./growingSegments";
import { frameBudget, SEGMENTS_REMOVED_PER_FRAME, segmentsToShow } from "./renderBudget";

const WEB_ADDRESS = /^https?:/i;

function Link({ node: _node, href, onClick: _onClick, ...rest }: AnchorHTMLAttributes<HTMLAnchorElement> & ExtraProps) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    if (href && WEB_ADDRESS.test(href)) {
      desktop.openUrl(href).catch((failure: unknown) => console.warn("[markdown] open_url failed:", failure));
    }
  };
  return <a {...rest} href={href} onClick={open} />;
}

const components: Components = { a: Link };

const HIDDEN = { display: "none" } as const;

const Segment = memo(function Segment({ text }: { text: string }) {
  return <Markdown components={components}>{text}</Markdown>;
});

export interface MarkdownViewProps {
  /** The answer as received. */
  text: string;
  className?: string | undefined;
  lang?: string;
  dir?: "ltr" | "rtl";
}

/** A replaced text, hidden, with the segments not yet taken apart. */
interface Retiring {
  key: number;
  segments: readonly string[];
  left: number;
}

interface OnScreen {
  /** Names the text's container: a new text gets a new one, so the old one can be hidden rather than emptied. */
  key: number;
  text: string;
  segments: readonly string[];
  shown: number;
  /** Renders since the text started, for the first frames' smaller budget. */
  frames: number;
  retiring: readonly Retiring[];
}

/**
 * What this render shows: of a text that continues the last one, the
 * segments shown by the last frame, then new ones a frame's budget at a time;
 * a backlog is worked off in the following animation frames. A text that does
 * not continue the last one replaces it in a new container, and the old
 * container, hidden so its removal costs no layout, loses its segments a few
 * at a time in the following frames.
 */
function useOnScreen(text: string, segments: readonly string[]): OnScreen {
  const last = useRef<OnScreen>({ key: 0, text: "", segments: [], shown: 0, frames: 0, retiring: [] });
  const [, nextFrame] = useReducer((frames: number) => frames + 1, 0);
  const before = last.current;
  const continues = text.startsWith(before.text);
  const frames = continues && before.text !== "" ? before.frames : 0;
  const shown = segmentsToShow(segments, continues ? before.shown : 0, frameBudget(frames));
  const retiring = before.retiring
    .map((old) => ({ ...old, left: old.left - SEGMENTS_REMOVED_PER_FRAME }))
    .filter((old) => old.left > 0);
  if (!continues && before.shown > 0)
    retiring.unshift({ key: before.key, segments: before.segments, left: before.shown });
  const now = { key: continues ? before.key : before.key + 1, text, segments, shown, frames: frames + 1, retiring };
  useLayoutEffect(() => {
    last.current = now;
    if (now.shown >= now.segments.length && now.retiring.length === 0) return undefined;
    const frame = window.requestAnimationFrame(nextFrame);
    return () => window.cancelAnimationFrame(frame);
  });
  return now;
}

/** The text's segments; while the text grows, only its tail is scanned again. */
function useSegments(text: string): readonly string[] {
  const last = useRef<SegmentedAnswer | null>(null);
  return useMemo(() => {
    last.current = segmentAnswer(last.current, text);
    return last.current.segments;
  }, [text]);
}

function Segments({ segments }: { segments: readonly string[] }) {
  return segments.map((segment, index) => (
    // Segments before the last keep their text while an answer grows, so they are not parsed again.
    // The line feed between them is the one the renderer puts between blocks.
    <Fragment key={index}>
      {index > 0 && "\n"}
      <Segment text={segment} />
    </Fragment>
  ));
}

export function MarkdownView({ text, className, lang, dir }: MarkdownViewProps) {
  const segments = useSegments(text);
  const onScreen = useOnScreen(text, segments);
  // The current text's container comes first and replaced ones follow, newest first, all in one keyed
  // list: keys only ever enter at the front, so React never moves or remounts a container.
  // A replaced text's container keeps no class or language: hidden, it is nothing on the page.
  const containers = [
    { key: onScreen.key, segments: segments.slice(0, onScreen.shown), attributes: { className, lang, dir } },
    ...onScreen.retiring.map((old) => ({
      key: old.key,
      segments: old.segments.slice(0, old.left),
      attributes: { style: HIDDEN },
    })),
  ];
  return containers.map(({ key, segments: parts, attributes }) => (
    <div key={key} {...attributes}>
      <Segments segments={parts} />
    </div>
  ));
}
