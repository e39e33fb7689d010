// The comparison reader's own state: its search query. One store per reader,
// which lives as long as the view that opens it, so the query survives
// closing and reopening the dialog there.

import { createStore } from "zustand";

export interface ReaderState {
  query: string;
  setQuery(query: string): void;
}

export function createReaderStore() {
  return createStore<ReaderState>()((set) => ({
    query: "",
    setQuery: (query) => set({ query }),
  }));
}

export type ReaderStore = ReturnType<typeof createReaderStore>;
