// A small sample of formatted text laid out once, out of sight, while the
// page is idle after it opens. The first answer of a window otherwise paid,
// in the frame that showed its first lines, for the Markdown code's first run
// and for finding the fonts of its script: that frame ran several times
// longer than the ones after it.

import { useEffect, useState } from "react";
import { MarkdownView } from "./MarkdownView";

/** The class that makes a container the shown answer, and the one that gives the same look to text not shown. */
const ANSWER_CLASS = "markdown-body";
const UNSHOWN_CLASS = "markdown-unshown";

/** An answer's classes for text laid out like it but not shown, which must not read as the answer. */
function unshownClasses(className: string): string {
  return className
    .split(" ")
    .map((name) => (name === ANSWER_CLASS ? UNSHOWN_CLASS : name))
    .join(" ");
}

/** Latin and Han text, emphasis and a list: the paths an answer takes most. */
export const WARM_UP_SAMPLE = "Warm-up **sample** with *emphasis*, 预热译文。\n\n- one\n- 二";

/** How long after the view opens the sample is laid out. */
export const WARM_UP_AFTER_MS = 300;

/** Frames the sample stays, so that it is laid out before it goes. */
const FRAMES_SHOWN = 2;

type Phase = "waiting" | { framesLeft: number } | "done";

/** `className`: the answer's, whose look the sample takes without reading as the answer. */
export function MarkdownWarmUp({ className, lang, dir }: { className: string; lang: string; dir: "ltr" | "rtl" }) {
  const [phase, setPhase] = useState<Phase>("waiting");
  useEffect(() => {
    if (phase === "done") return undefined;
    if (phase === "waiting") {
      const timer = setTimeout(() => setPhase({ framesLeft: FRAMES_SHOWN }), WARM_UP_AFTER_MS);
      return () => clearTimeout(timer);
    }
    const frame = requestAnimationFrame(() =>
      setPhase(phase.framesLeft > 1 ? { framesLeft: phase.framesLeft - 1 } : "done"),
    );
    return () => cancelAnimationFrame(frame);
  }, [phase]);
  if (typeof phase === "string") return null;
  // Laid out like an answer, but painted nowhere, hidden from assistive technology and out of the pane's flow.
  return (
    <div aria-hidden="true" data-warm-up="" className="pointer-events-none invisible absolute inset-x-0 top-0">
      <MarkdownView text={WARM_UP_SAMPLE} className={unshownClasses(className)} lang={lang} dir={dir} />
    </div>
  );
}
