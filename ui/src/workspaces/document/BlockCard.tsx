// One block of the document: its number and source on the left, its
// translation with the status marks on the right. A card reads its own block
// from the store, so a streamed piece redraws the card of that block alone.

import { Check, RotateCcw, SkipForward } from "lucide-react";
import { ThinkingView } from "../thinking/ThinkingView";
import { memo } from "react";
import { useTranslation } from "../../i18n";
import { MarkdownView } from "../markdown/MarkdownView";
import type { Block } from "./blocks";
import { useDocumentWorkspace } from "./context";
import { PagePicture } from "./PagePicture";
import { documentSelectors } from "./selectors";

function Source({ block, index }: { block: Block; index: number }) {
  const direction = useDocumentWorkspace(documentSelectors.sourceDirection);
  const pictureFile = useDocumentWorkspace((s) => s.pictureFile);
  const chooseOriginalFile = useDocumentWorkspace((s) => s.chooseOriginalFile);
  return (
    <div dir={direction} className="min-w-0">
      <div className="mb-1 text-xs tabular-nums text-base-content/75">{index + 1}</div>
      {block.type === "image" ? (
        <PagePicture
          content={block.content}
          file={pictureFile}
          onChooseFile={chooseOriginalFile}
          className="mx-auto max-h-96 object-contain"
        />
      ) : (
        <p className="whitespace-pre-wrap text-justify font-serif leading-relaxed">{block.content}</p>
      )}
    </div>
  );
}

/** A failed block's reason, with its retry and skip. */
function Failure({ block, index }: { block: Block; index: number }) {
  const running = useDocumentWorkspace(documentSelectors.running);
  const retranslating = useDocumentWorkspace(documentSelectors.retranslating);
  const retranslate = useDocumentWorkspace((s) => s.retranslate);
  const skip = useDocumentWorkspace((s) => s.skip);
  const { t } = useTranslation();
  const busy = running || retranslating;
  return (
    <div dir="ltr" data-block-error="" className="mt-2 flex flex-col gap-2 rounded-box bg-error/10 p-3 text-sm">
      <p className="text-error">
        {t("document.blockCard.failure", { reason: block.error || t("document.blockCard.failureUnknown") })}
      </p>
      <div className="flex gap-2">
        <button type="button" className="btn btn-xs" disabled={busy} onClick={() => retranslate(index)}>
          {t("document.blockCard.retry")}
        </button>
        <button type="button" className="btn btn-xs btn-ghost" disabled={busy} onClick={() => skip(index)}>
          {t("document.blockCard.skip")}
        </button>
      </div>
    </div>
  );
}

/** The glossary terms the answer lacks, with the re-translation that puts them first. */
function MissingTerms({ block, index }: { block: Block; index: number }) {
  const running = useDocumentWorkspace(documentSelectors.running);
  const retranslating = useDocumentWorkspace(documentSelectors.retranslating);
  const retranslate = useDocumentWorkspace((s) => s.retranslate);
  const { t } = useTranslation();
  const terms = block.missingTerms ?? [];
  return (
    <div dir="ltr" data-missing-terms="" className="mt-2 flex flex-col gap-2 rounded-box bg-warning/15 p-3 text-sm">
      <p>
        {t("document.blockCard.missingTerms")}
        {terms.map((term, i) => (
          <span key={`${term.src}\u0000${term.tgt}`} data-missing-term={term.src}>
            {i > 0 && t("document.blockCard.termSeparator")}
            <span className="font-medium">{term.src}</span>
            {" → "}
            <span className="font-medium">{term.tgt}</span>
          </span>
        ))}
      </p>
      <div>
        <button
          type="button"
          className="btn btn-xs"
          title={t("document.blockCard.retranslateWithTermsHint")}
          disabled={running || retranslating}
          onClick={() => retranslate(index)}
        >
          {t("document.blockCard.retranslateWithTerms")}
        </button>
      </div>
    </div>
  );
}

function Translation({ block }: { block: Block }) {
  const direction = useDocumentWorkspace(documentSelectors.targetDirection);
  const targetLang = useDocumentWorkspace(documentSelectors.targetLang);
  const { t } = useTranslation();
  const thinking = <ThinkingView thinking={block.thinking ?? ""} active={block.inThinking === true} />;
  if (block.translation !== "") {
    return (
      <>
        {thinking}
        <MarkdownView
          text={block.translation}
          lang={targetLang}
          dir={direction}
          className="markdown-body leading-relaxed"
        />
      </>
    );
  }
  if (block.thinking || block.inThinking) return thinking;
  if (block.status === "skipped") {
    return <p className="text-sm text-base-content/75">{t("document.status.skipped")}</p>;
  }
  if (block.status === "translating") {
    return (
      <div dir="ltr" className="flex animate-pulse items-center gap-2 text-base-content/75">
        <span className="loading loading-spinner loading-sm" />
        {t("document.blockCard.thinking")}
      </div>
    );
  }
  return <div dir={direction} className="mt-2 h-4 w-2/3 rounded bg-base-300/60" />;
}

function StatusMark({ status }: { status: Block["status"] }) {
  const { t } = useTranslation();
  switch (status) {
    case "done":
      return <Check aria-label={t("document.status.done")} className="size-4 text-success" />;
    case "translating":
      return (
        <span
          aria-label={t("document.status.translating")}
          className="loading loading-spinner loading-xs text-primary"
        />
      );
    case "error":
      return (
        <span aria-label={t("document.status.error")} className="font-bold text-error">
          !
        </span>
      );
    case "skipped":
      return <SkipForward aria-label={t("document.status.skipped")} className="size-4 text-base-content/75" />;
    default:
      return null;
  }
}

function RetranslateButton({ index }: { index: number }) {
  const retranslating = useDocumentWorkspace(documentSelectors.retranslating);
  const retranslate = useDocumentWorkspace((s) => s.retranslate);
  const { t } = useTranslation();
  return (
    <button
      type="button"
      title={t("document.blockCard.retranslate")}
      aria-label={t("document.blockCard.retranslate")}
      className="btn btn-ghost btn-xs btn-square opacity-0 transition-opacity group-hover/card:opacity-100 focus:opacity-100"
      disabled={retranslating}
      onClick={() => retranslate(index)}
    >
      <RotateCcw aria-hidden="true" className="size-3.5" />
    </button>
  );
}

export const BlockCard = memo(function BlockCard({ index }: { index: number }) {
  const block = useDocumentWorkspace(documentSelectors.block(index));
  const running = useDocumentWorkspace(documentSelectors.running);
  if (block === undefined) return null;
  const translating = block.status === "translating";
  const offersRetranslation = !running && (block.status === "done" || block.status === "error");
  return (
    <article
      data-block-id={block.id}
      data-status={block.status}
      data-missing-terms={block.missingTerms ? block.missingTerms.length : undefined}
      className={`group/card grid grid-cols-2 gap-6 rounded-box border border-base-300 p-4 ${translating ? "bg-primary/5" : "bg-base-100"}`}
    >
      <Source block={block} index={index} />
      <div className="flex min-w-0 gap-2">
        <div className="min-w-0 flex-1">
          <Translation block={block} />
          {block.status === "error" && <Failure block={block} index={index} />}
          {block.missingTerms && <MissingTerms block={block} index={index} />}
        </div>
        <div className="flex w-6 flex-col items-center gap-1 pt-1">
          <StatusMark status={block.status} />
          {offersRetranslation && <RetranslateButton index={index} />}
        </div>
      </div>
    </article>
  );
});
