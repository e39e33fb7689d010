// The shown text workspace's store, handed to its parts through context.

import { createContext, useContext } from "react";
import { useStore } from "zustand";
import type { TextWorkspaceState, TextWorkspaceStore } from "./store";

export const TextWorkspaceContext = createContext<TextWorkspaceStore | null>(null);

export function useTextWorkspaceStore(): TextWorkspaceStore {
  const store = useContext(TextWorkspaceContext);
  if (!store) throw new Error("a text workspace part is used outside the text workspace");
  return store;
}

export function useTextWorkspace<T>(selector: (state: TextWorkspaceState) => T): T {
  return useStore(useTextWorkspaceStore(), selector);
}
