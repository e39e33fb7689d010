// The view of the "doc" tab. Each time it is created it makes a fresh store
// and listens for files dropped on the window; when it goes away, the
// subscription ends and a running translation is stopped.

import { useEffect, useState } from "react";
import { desktop } from "../../host/desktop";
import { ComparisonReader } from "../comparison/ComparisonReader";
import { BlockList } from "./BlockList";
import { comparisonTexts } from "./blocks";
import { DocumentWorkspaceContext, useDocumentWorkspace, useDocumentWorkspaceStore } from "./context";
import { documentSelectors } from "./selectors";
import type { DocumentWorkspaceDeps } from "./actions";
import { createDocumentWorkspaceStore } from "./store";
import { TopBar } from "./TopBar";
import { takeHandedText } from "./handoff";
import { ServiceNotice } from "../ServiceNotice";
import { JournalDialog } from "./journal/JournalDialog";
import { JournalNotice } from "./journal/JournalNotice";
import { keepJournal } from "./journal/keepJournal";

function ProgressBar() {
  const progress = useDocumentWorkspace(documentSelectors.progress);
  return (
    <progress
      className="progress progress-primary block h-1 w-full rounded-none"
      value={progress}
      max={100}
      aria-label="翻译进度"
    />
  );
}

/** The reader follows the blocks only while it is open. */
function Comparison() {
  const open = useDocumentWorkspace(documentSelectors.comparisonOpen);
  const setComparisonOpen = useDocumentWorkspace((s) => s.setComparisonOpen);
  const blocks = useDocumentWorkspace((s) => (s.comparisonOpen ? s.blocks : null));
  const texts = blocks === null ? { source: "", target: "" } : comparisonTexts(blocks);
  return (
    <ComparisonReader
      isOpen={open}
      onClose={() => setComparisonOpen(false)}
      sourceText={texts.source}
      targetText={texts.target}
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
      <JournalDialog />
    </>
  );
}

export function DocumentWorkspace(deps: DocumentWorkspaceDeps) {
  const [store] = useState(() => createDocumentWorkspaceStore(deps));
  useEffect(() => () => store.getState().dispose(), [store]);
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
