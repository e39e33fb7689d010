// The text workspace's store: its state (initialState.ts) and operations
// (actions.ts). The page keeps one (../workspaceStores.ts); tests make their own.

import { createStore } from "zustand";
import { textWorkspaceActions, type TextWorkspaceActions, type TextWorkspaceDeps } from "./actions";
import { initialTextWorkspace, type TextWorkspaceData } from "./initialState";

export type TextWorkspaceState = TextWorkspaceData & TextWorkspaceActions;

export function createTextWorkspaceStore(deps: TextWorkspaceDeps = {}) {
  return createStore<TextWorkspaceState>()((set, get) => ({
    ...initialTextWorkspace,
    ...textWorkspaceActions(set, get, deps),
  }));
}

export type TextWorkspaceStore = ReturnType<typeof createTextWorkspaceStore>;
