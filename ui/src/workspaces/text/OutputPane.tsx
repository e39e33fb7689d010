// The output pane: the formatted answer (or the waiting placeholder) and the
// action bar of comparison reader, read aloud, copy and clear.

import { Check, Columns2, Copy, Trash2, Volume2 } from "lucide-react";
import type { LucideIcon } from "lucide-react";
import { MarkdownView } from "../markdown/MarkdownView";
import { MarkdownWarmUp } from "../markdown/MarkdownWarmUp";
import { useTextWorkspace } from "./context";
import { outputDirection } from "./labels";
import { textSelectors } from "./selectors";
import { ThinkingView } from "../thinking/ThinkingView";
import { useTranslation } from "../../i18n";

function ActionButton(props: { tip: string; icon: LucideIcon; disabled?: boolean; onClick(): void }) {
  const Icon = props.icon;
  return (
    <button
      type="button"
      title={props.tip}
      aria-label={props.tip}
      className="btn btn-ghost btn-sm btn-square"
      disabled={props.disabled}
      onClick={props.onClick}
    >
      <Icon aria-hidden="true" className="size-4" />
    </button>
  );
}

function ActionBar() {
  const canCompare = useTextWorkspace(textSelectors.canCompare);
  const copied = useTextWorkspace(textSelectors.copied);
  const setReaderOpen = useTextWorkspace((s) => s.setReaderOpen);
  const readAloud = useTextWorkspace((s) => s.readAloud);
  const copyOutput = useTextWorkspace((s) => s.copyOutput);
  const clearOutput = useTextWorkspace((s) => s.clearOutput);
  const { t } = useTranslation();
  return (
    <div className="absolute bottom-3 right-3 flex gap-1 rounded-box border border-base-300 bg-base-100 p-1 opacity-0 shadow-sm transition-opacity group-hover/output:opacity-100 focus-within:opacity-100">
      <ActionButton
        tip={t("text.output.compare")}
        icon={Columns2}
        disabled={!canCompare}
        onClick={() => setReaderOpen(true)}
      />
      <ActionButton tip={t("text.output.readAloud")} icon={Volume2} onClick={() => void readAloud()} />
      <ActionButton
        tip={copied ? t("common.copied") : t("common.copy")}
        icon={copied ? Check : Copy}
        onClick={() => void copyOutput()}
      />
      <ActionButton tip={t("text.output.clear")} icon={Trash2} onClick={clearOutput} />
    </div>
  );
}

function Thinking() {
  const thinking = useTextWorkspace(textSelectors.thinking);
  const inThinking = useTextWorkspace(textSelectors.inThinking);
  const open = useTextWorkspace(textSelectors.thinkingOpen);
  const toggle = useTextWorkspace((s) => s.toggleThinking);
  return <ThinkingView thinking={thinking} active={inThinking} open={open} onToggle={toggle} />;
}

/** The warning before a text too long for the model's context goes out. */
function LongInputWarning() {
  const longInput = useTextWorkspace(textSelectors.longInput);
  const translateInBlocks = useTextWorkspace((s) => s.translateInBlocks);
  const translateAnyway = useTextWorkspace((s) => s.translateAnyway);
  const dismiss = useTextWorkspace((s) => s.dismissLongInput);
  const { t } = useTranslation();
  if (longInput === null) return null;
  return (
    <div role="alert" data-notice="long-input" className="alert alert-warning alert-soft mb-3 flex-col items-start">
      <p className="font-semibold">{t("text.output.tooLong")}</p>
      <p className="text-sm">
        {t("text.output.tooLongDetail", { tokens: longInput.tokens, contextTokens: longInput.contextTokens })}
      </p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className="btn btn-sm btn-primary" onClick={translateInBlocks}>
          {t("text.output.inParts")}
        </button>
        <button type="button" className="btn btn-sm" onClick={translateAnyway}>
          {t("text.output.anyway")}
        </button>
        <button type="button" className="btn btn-sm btn-ghost" onClick={dismiss}>
          {t("common.cancel")}
        </button>
      </div>
    </div>
  );
}

const ANSWER_CLASSES = "markdown-body text-lg leading-relaxed";

export function OutputPane() {
  const output = useTextWorkspace(textSelectors.output);
  const targetCode = useTextWorkspace(textSelectors.targetCode);
  const { t } = useTranslation();
  return (
    <section className="group/output relative flex min-h-0 flex-1 flex-col bg-base-200/40">
      {/* Focusable, so the keyboard can scroll a long answer. Contained: when a long answer is replaced and the
          scrolled content shrinks, the page then redraws this pane only instead of the whole window. */}
      <div
        role="region"
        aria-label={t("a11y.targetText")}
        tabIndex={0}
        className="min-h-0 flex-1 overflow-y-auto p-4 [contain:strict]"
      >
        <LongInputWarning />
        <Thinking />
        {output === "" && <p className="select-none text-2xl text-base-content/65">{t("text.output.waiting")}</p>}
        {/* Stays mounted while empty, so a cleared answer is taken apart over frames rather than in one task. */}
        <MarkdownView
          text={output}
          lang={targetCode}
          dir={outputDirection(targetCode)}
          className={output === "" ? undefined : ANSWER_CLASSES}
        />
      </div>
      <ActionBar />
      <MarkdownWarmUp className={ANSWER_CLASSES} lang={targetCode} dir={outputDirection(targetCode)} />
    </section>
  );
}
