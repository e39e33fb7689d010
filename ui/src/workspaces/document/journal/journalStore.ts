// What the journal shows beside the document workspace: whether its list is
// open, and a notice when a journal could not be written or given back.

import { create } from "zustand";

export interface JournalViewState {
  listOpen: boolean;
  /** Shown above the blocks until dismissed or until a write succeeds again. */
  notice: string | null;
  setListOpen(open: boolean): void;
  setNotice(notice: string | null): void;
}

export const useJournalView = create<JournalViewState>()((set) => ({
  listOpen: false,
  notice: null,
  setListOpen: (listOpen) => set({ listOpen }),
  setNotice: (notice) => set({ notice }),
}));
