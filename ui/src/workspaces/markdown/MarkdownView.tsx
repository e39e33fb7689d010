// A translation shown as formatted text: single line feeds doubled, then
// CommonMark without extensions. Raw HTML stays literal text, and link and
// image addresses pass react-markdown's filter (relative, http, https, irc,
// ircs, mailto, xmpp; any other is emptied). A clicked http or https link
// opens in the system's handler; the page itself never navigates.

import { Fragment, memo, useMemo, type AnchorHTMLAttributes, type MouseEvent } from "react";
import Markdown, { type Components, type ExtraProps } from "react-markdown";
import { invoke } from "../../host";
import { doubleSingleLineFeeds } from "./lineBreaks";
import { splitMarkdownSegments } from "./segments";

const WEB_ADDRESS = /^https?:/i;

function Link({ node: _node, href, onClick: _onClick, ...rest }: AnchorHTMLAttributes<HTMLAnchorElement> & ExtraProps) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    if (href && WEB_ADDRESS.test(href)) {
      invoke("open_url", { url: href }).catch((failure: unknown) => console.warn("[markdown] open_url failed:", failure));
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

export function MarkdownView({ text, className, lang, dir }: MarkdownViewProps) {
  const segments = useMemo(() => splitMarkdownSegments(doubleSingleLineFeeds(text)), [text]);
  return (
    <div className={className} lang={lang} dir={dir}>
      {segments.map((segment, index) => (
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
