// The view of the "doc" tab, over the page's document workspace store: while
// it is shown it listens for files dropped on the window; leaving the tab
// ends that subscription and nothing else, so a run goes on.

import { useCallback, useEffect, useMemo } from "react";
import { desktop } from "../../host/desktop";
import { useTranslation } from "../../i18n";
import { LiveAnnouncement } from "../../shell/LiveAnnouncement";
import { useEscapeToStop } from "../../shell/useEscapeKey";
import { ComparisonReader } from "../comparison/ComparisonReader";
import { BlockList } from "./BlockList";
import { NO_COMPARISON } from "../comparison/rows";
import { documentWorkspaceStore } from "../workspaceStores";
import { comparisonOf } from "./blocks";
import { DocumentDialogs } from "./Dialogs";
import { DocumentWorkspaceContext, useDocumentWorkspace, useDocumentWorkspaceStore } from "./context";
import { documentSelectors } from "./selectors";
import type { DocumentWorkspaceStore } from "./store";
import { TopBar } from "./TopBar";
import { PagePicture } from "./PagePicture";
import { referencedPage } from "./pagePictures";
import { takeHandedText } from "./handoff";
import { ServiceNotice } from "../ServiceNotice";
import { JournalDialog } from "./journal/JournalDialog";
import { JournalNotice } from "./journal/JournalNotice";
import { keepJournal } from "./journal/keepJournal";

function ProgressBar() {
  const progress = useDocumentWorkspace(documentSelectors.progress);
  const { t } = useTranslation();
  return (
    <progress
      className="progress progress-primary block h-1 w-full rounded-none"
      value={progress}
      max={100}
      aria-label={t("document.topBar.progress")}
    />
  );
}

/** The reader follows the blocks only while it is open. */
function Comparison() {
  const open = useDocumentWorkspace(documentSelectors.comparisonOpen);
  const setComparisonOpen = useDocumentWorkspace((s) => s.setComparisonOpen);
  const blocks = useDocumentWorkspace((s) => (s.comparisonOpen ? s.blocks : null));
  const { i18n } = useTranslation();
  // Worded anew when the interface language changes.
  const comparison = useMemo(() => (blocks === null ? NO_COMPARISON : comparisonOf(blocks)), [blocks, i18n.language]);
  const pictureFile = useDocumentWorkspace((s) => s.pictureFile);
  const chooseOriginalFile = useDocumentWorkspace((s) => s.chooseOriginalFile);
  // Pages are drawn one at a time, as their rows come into view.
  const pagePicture = useCallback(
    (src: string) =>
      referencedPage(src) === null ? null : (
        <PagePicture
          content={src}
          file={pictureFile}
          onChooseFile={chooseOriginalFile}
          className="max-h-40 rounded border border-base-300"
        />
      ),
    [pictureFile, chooseOriginalFile],
  );
  return (
    <ComparisonReader
      isOpen={open}
      onClose={() => setComparisonOpen(false)}
      comparison={comparison}
      pagePicture={pagePicture}
    />
  );
}

/** Of the files dropped on the window while this view is shown, the first is loaded. */
function useDroppedFiles() {
  const store = useDocumentWorkspaceStore();
  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let gone = false;
    desktop
      .onFilesDropped((paths) => {
        const [first] = paths;
        if (first !== undefined) void store.getState().loadDocument(first);
      })
      .then(
        (stop) => {
          if (gone) stop();
          else unlisten = stop;
        },
        (failure: unknown) => console.error("[document] listening for dropped files failed:", failure),
      );
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [store]);
}

/** A text handed over from the text workspace is loaded as the document. */
function useHandedText() {
  const store = useDocumentWorkspaceStore();
  useEffect(() => {
    const handed = takeHandedText();
    if (handed !== null) void store.getState().loadText(handed.name, handed.text);
  }, [store]);
}

/** Escape stops a running run; a start and an end are announced. */
function RunKeys() {
  const running = useDocumentWorkspace(documentSelectors.running);
  const translate = useDocumentWorkspace((s) => s.translate);
  useEscapeToStop(running, () => void translate());
  const { t } = useTranslation();
  return <LiveAnnouncement busy={running} started={t("a11y.documentRunStarted")} ended={t("a11y.documentRunEnded")} />;
}

function Body() {
  useDroppedFiles();
  useHandedText();
  return (
    <>
      <TopBar />
      <ServiceNotice />
      <JournalNotice />
      <ProgressBar />
      <BlockList />
      <Comparison />
      <DocumentDialogs />
      <JournalDialog />
      <RunKeys />
    </>
  );
}

/** `store`: the page's own unless a test gives one. */
export function DocumentWorkspace({ store = documentWorkspaceStore() }: { store?: DocumentWorkspaceStore }) {
  // The journal lives as long as the store, whatever becomes of this view.
  useEffect(() => keepJournal(store), [store]);
  return (
    <DocumentWorkspaceContext.Provider value={store}>
      <section data-view="doc" className="flex min-h-0 flex-1 flex-col">
        <Body />
      </section>
    </DocumentWorkspaceContext.Provider>
  );
}
