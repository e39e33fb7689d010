// A translation shown as formatted text: single line feeds doubled, then
// CommonMark without extensions. Raw HTML stays literal text, and link and
// image addresses pass react-markdown's filter (relative, http, https, irc,
// ircs, mailto, xmpp; any other is emptied). A clicked http or https link
// opens in the system's handler; the page itself never navigates. A long
// backlog of new text is drawn a frame's budget at a time (renderBudget.ts).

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
import { segmentsToShow } from "./renderBudget";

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

const Segment = memo(function Segment({ text }: { text: string }) {
  return <Markdown components={components}>{text}</Markdown>;
});

export interface MarkdownViewProps {
  /** The answer as received. */
  text: string;
  className?: string;
  lang?: string;
  dir?: "ltr" | "rtl";
}

/**
 * How many segments this render shows: those shown by the last frame of the
 * same growing text, then new ones a frame's budget at a time; a backlog is
 * worked off in the following animation frames.
 */
function useSegmentsShownNow(text: string, segments: readonly string[]): number {
  const last = useRef({ text: "", shown: 0 });
  const [, nextFrame] = useReducer((frames: number) => frames + 1, 0);
  const shown = segmentsToShow(segments, text.startsWith(last.current.text) ? last.current.shown : 0);
  useLayoutEffect(() => {
    last.current = { text, shown };
    if (shown >= segments.length) return undefined;
    const frame = window.requestAnimationFrame(nextFrame);
    return () => window.cancelAnimationFrame(frame);
  }, [text, shown, segments.length]);
  return shown;
}

/** The text's segments; while the text grows, only its tail is scanned again. */
function useSegments(text: string): readonly string[] {
  const last = useRef<SegmentedAnswer | null>(null);
  return useMemo(() => {
    last.current = segmentAnswer(last.current, text);
    return last.current.segments;
  }, [text]);
}

export function MarkdownView({ text, className, lang, dir }: MarkdownViewProps) {
  const segments = useSegments(text);
  const shown = useSegmentsShownNow(text, segments);
  return (
    <div className={className} lang={lang} dir={dir}>
      {segments.slice(0, shown).map((segment, index) => (
        // Segments before the last keep their text while an answer grows, so they are not parsed again.
        // The line feed between them is the one the renderer puts between blocks.
        <Fragment key={index}>
          {index > 0 && "\n"}
          <Segment text={segment} />
        </Fragment>
      ))}
    </div>
  );
}
