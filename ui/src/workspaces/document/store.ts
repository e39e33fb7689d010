// The document workspace's store: its state (initialState.ts) and operations
// (actions.ts). One store per shown view.

import { createStore } from "zustand";
import { documentWorkspaceActions, type DocumentWorkspaceActions, type DocumentWorkspaceDeps } from "./actions";
import { initialDocumentWorkspace, type DocumentWorkspaceData } from "./initialState";

export type DocumentWorkspaceState = DocumentWorkspaceData & DocumentWorkspaceActions;

export function createDocumentWorkspaceStore(deps: DocumentWorkspaceDeps = {}) {
  return createStore<DocumentWorkspaceState>()((set, get) => ({
    ...initialDocumentWorkspace,
    ...documentWorkspaceActions(set, get, deps),
  }));
}

export type DocumentWorkspaceStore = ReturnType<typeof createDocumentWorkspaceStore>;
