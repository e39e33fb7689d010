// A polite live region that says when a translation starts and when it ends,
// so a screen reader hears two short sentences instead of every streamed
// piece (the output itself is not a live region).

import { useEffect, useRef, useState } from "react";

export function LiveAnnouncement({ busy, started, ended }: { busy: boolean; started: string; ended: string }) {
  const [said, setSaid] = useState("");
  const wasBusy = useRef(busy);
  useEffect(() => {
    if (busy === wasBusy.current) return;
    wasBusy.current = busy;
    setSaid(busy ? started : ended);
  }, [busy, started, ended]);
  return (
    <div aria-live="polite" aria-atomic="true" className="sr-only">
      {said}
    </div>
  );
}
