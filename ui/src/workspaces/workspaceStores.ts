// The two workspaces' stores, one of each for the whole page: made on first
// use and kept while the user visits other tabs, so input, output, the
// document, its translations and a running translation all stay.

import { createDocumentWorkspaceStore, type DocumentWorkspaceStore } from "./document/store";
import { createTextWorkspaceStore, type TextWorkspaceStore } from "./text/store";

let text: TextWorkspaceStore | null = null;
let document: DocumentWorkspaceStore | null = null;

export function textWorkspaceStore(): TextWorkspaceStore {
  return (text ??= createTextWorkspaceStore());
}

export function documentWorkspaceStore(): DocumentWorkspaceStore {
  return (document ??= createDocumentWorkspaceStore());
}

/** For tests that show the whole shell: ends what the stores run and starts the next test with new ones. */
export function resetWorkspaceStores(): void {
  text?.getState().dispose();
  document?.getState().dispose();
  text = null;
  document = null;
}
