// The shown document workspace's store, handed to its parts through context.

import { createContext, useContext } from "react";
import { useStore } from "zustand";
import type { DocumentWorkspaceState, DocumentWorkspaceStore } from "./store";

export const DocumentWorkspaceContext = createContext<DocumentWorkspaceStore | null>(null);

export function useDocumentWorkspaceStore(): DocumentWorkspaceStore {
  const store = useContext(DocumentWorkspaceContext);
  if (!store) throw new Error("a document workspace part is used outside the document workspace");
  return store;
}

export function useDocumentWorkspace<T>(selector: (state: DocumentWorkspaceState) => T): T {
  return useStore(useDocumentWorkspaceStore(), selector);
}
