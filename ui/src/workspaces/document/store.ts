// The document workspace's store: its state (initialState.ts) and operations
// (actions.ts). The page keeps one (../workspaceStores.ts); tests make their own.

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
