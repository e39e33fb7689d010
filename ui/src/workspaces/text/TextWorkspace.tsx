// The view of the "chat" tab, over the page's text workspace store: leaving
// the tab keeps the texts and lets a running translation go on.

import { useEffect, useMemo } from "react";
import { ConfirmDialog } from "../../shell/ConfirmDialog";
import { LiveAnnouncement } from "../../shell/LiveAnnouncement";
import { useEscapeToStop } from "../../shell/useEscapeKey";
import { ComparisonReader } from "../comparison/ComparisonReader";
import { NO_COMPARISON, pairParagraphs } from "../comparison/rows";
import { textWorkspaceStore } from "../workspaceStores";
import { TextWorkspaceContext, useTextWorkspace, useTextWorkspaceStore } from "./context";
import { DETECTION_DELAY_MS } from "./detection";
import { InputPane } from "./InputPane";
import { OutputPane } from "./OutputPane";
import { textSelectors } from "./selectors";
import type { TextWorkspaceStore } from "./store";
import { Toolbar } from "./Toolbar";
import { ServiceNotice } from "../ServiceNotice";
import { useTranslation } from "../../i18n";

/** Every change of the input or the source restarts the detection timer. */
function useSourceDetection() {
  const store = useTextWorkspaceStore();
  const input = useTextWorkspace(textSelectors.input);
  const sourceCode = useTextWorkspace(textSelectors.sourceCode);
  useEffect(() => {
    const timer = setTimeout(() => store.getState().detectSource(), DETECTION_DELAY_MS);
    return () => clearTimeout(timer);
  }, [store, input, sourceCode]);
}

function Reader() {
  const readerOpen = useTextWorkspace(textSelectors.readerOpen);
  const input = useTextWorkspace(textSelectors.input);
  const output = useTextWorkspace(textSelectors.output);
  const translating = useTextWorkspace(textSelectors.translating);
  const setReaderOpen = useTextWorkspace((s) => s.setReaderOpen);
  const comparison = useMemo(
    () => (readerOpen ? pairParagraphs(input, output, translating) : NO_COMPARISON),
    [readerOpen, input, output, translating],
  );
  return <ComparisonReader isOpen={readerOpen} onClose={() => setReaderOpen(false)} comparison={comparison} />;
}

/** Asked when "翻译" is pressed while a document run holds the host's completion. */
function PauseDocumentDialog() {
  const asking = useTextWorkspace(textSelectors.askingToPause);
  const pauseOtherAndTranslate = useTextWorkspace((s) => s.pauseOtherAndTranslate);
  const dismissPause = useTextWorkspace((s) => s.dismissPause);
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      isOpen={asking}
      title={t("text.pause.title")}
      message={t("text.pause.message")}
      confirmText={t("text.pause.confirm")}
      onConfirm={() => void pauseOtherAndTranslate()}
      onCancel={dismissPause}
      onClose={dismissPause}
    />
  );
}

/** Escape stops a running translation; a start and an end are announced. */
function RunKeys() {
  const translating = useTextWorkspace(textSelectors.translating);
  const translate = useTextWorkspace((s) => s.translate);
  useEscapeToStop(translating, translate);
  const { t } = useTranslation();
  return <LiveAnnouncement busy={translating} started={t("a11y.textRunStarted")} ended={t("a11y.textRunEnded")} />;
}

function Panes() {
  useSourceDetection();
  return (
    <div className="flex min-h-0 flex-1 flex-col divide-y divide-base-300 lg:flex-row lg:divide-x lg:divide-y-0">
      <InputPane />
      <OutputPane />
    </div>
  );
}

/** `store`: the page's own unless a test gives one. */
export function TextWorkspace({ store = textWorkspaceStore() }: { store?: TextWorkspaceStore }) {
  return (
    <TextWorkspaceContext.Provider value={store}>
      <div className="flex min-h-0 flex-1 flex-col">
        <Toolbar />
        <ServiceNotice />
        <Panes />
        <Reader />
        <PauseDocumentDialog />
        <RunKeys />
      </div>
    </TextWorkspaceContext.Provider>
  );
}
