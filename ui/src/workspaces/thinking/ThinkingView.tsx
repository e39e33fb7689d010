// The model's thinking, beside its answer: while it thinks, a line with the
// seconds spent and the characters thought so far; the thinking text itself
// only on demand (collapsed by default).

import { Brain, ChevronDown, ChevronRight } from "lucide-react";
import { useEffect, useState } from "react";
import { t, useTranslation } from "../../i18n";

/** Whole seconds since `active` last became true; 0 while it is false. */
export function useElapsedSeconds(active: boolean): number {
  const [since, setSince] = useState<number | null>(null);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) {
      setSince(null);
      return;
    }
    const start = Date.now();
    setSince(start);
    setNow(start);
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [active]);
  return since === null ? 0 : Math.max(0, Math.floor((now - since) / 1000));
}

export function thinkingStatus(active: boolean, seconds: number, characters: number): string {
  return active ? t("thinking.active", { seconds, characters }) : t("thinking.done", { characters });
}

export interface ThinkingViewProps {
  readonly thinking: string;
  readonly active: boolean;
  /** Where the open state lives elsewhere (the text workspace's store); the view keeps its own otherwise. */
  readonly open?: boolean;
  readonly onToggle?: () => void;
}

export function ThinkingView({ thinking, active, open, onToggle }: ThinkingViewProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  useTranslation();
  const seconds = useElapsedSeconds(active);
  if (!active && thinking === "") return null;
  const shown = open ?? ownOpen;
  const toggle = onToggle ?? (() => setOwnOpen((value) => !value));
  const Chevron = shown ? ChevronDown : ChevronRight;
  return (
    <div dir="ltr" data-thinking={active ? "active" : "done"} className="mb-3 text-sm text-base-content/75">
      <div className="flex flex-wrap items-center gap-2">
        {active ? (
          <span className="loading loading-dots loading-xs" aria-hidden="true" />
        ) : (
          <Brain aria-hidden="true" className="size-4" />
        )}
        {/* Counts up with every streamed piece: read on demand, never announced (the workspace announces start and end). */}
        <span role="status" aria-live="off">
          {thinkingStatus(active, seconds, Array.from(thinking).length)}
        </span>
        {thinking !== "" && (
          <button type="button" className="btn btn-ghost btn-xs" aria-expanded={shown} onClick={toggle}>
            <Chevron aria-hidden="true" className="size-3" />
            {shown ? t("thinking.hide") : t("thinking.show")}
          </button>
        )}
      </div>
      {shown && thinking !== "" && (
        <div className="mt-2 max-h-60 overflow-y-auto whitespace-pre-wrap rounded-box border border-base-300 bg-base-200/60 p-3 text-xs">
          {thinking}
        </div>
      )}
    </div>
  );
}
