// The view of the "chat" tab. Each time it is created it makes a fresh store;
// when it goes away, a running translation is stopped.

import { useEffect, useState } from "react";
import { ComparisonReader } from "../comparison/ComparisonReader";
import { TextWorkspaceContext, useTextWorkspace, useTextWorkspaceStore } from "./context";
import { DETECTION_DELAY_MS } from "./detection";
import { InputPane } from "./InputPane";
import { OutputPane } from "./OutputPane";
import { textSelectors } from "./selectors";
import type { TextWorkspaceDeps } from "./actions";
import { createTextWorkspaceStore } from "./store";
import { Toolbar } from "./Toolbar";
import { ServiceNotice } from "../ServiceNotice";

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
  const setReaderOpen = useTextWorkspace((s) => s.setReaderOpen);
  return (
    <ComparisonReader isOpen={readerOpen} onClose={() => setReaderOpen(false)} sourceText={input} targetText={output} />
  );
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

export function TextWorkspace(deps: TextWorkspaceDeps) {
  const [store] = useState(() => createTextWorkspaceStore(deps));
  useEffect(() => () => store.getState().dispose(), [store]);
  return (
    <TextWorkspaceContext.Provider value={store}>
      <div className="flex min-h-0 flex-1 flex-col">
        <Toolbar />
        <ServiceNotice />
        <Panes />
        <Reader />
      </div>
    </TextWorkspaceContext.Provider>
  );
}
