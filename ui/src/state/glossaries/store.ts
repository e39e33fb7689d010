// "glossary-storage": named lists of required term translations, and which
// one (if any) goes into the prompts. Both fields are stored.

import { create } from "zustand";
import { persist } from "zustand/middleware";
import { dataMembers, persistedStore } from "../persisted";
import { glossaryActions, type GlossaryActions } from "./actions";
import { initialGlossaries, type GlossaryData } from "./initialState";

export type GlossaryState = GlossaryData & GlossaryActions;

export function createGlossaryStore() {
  const persisted = persistedStore<GlossaryState, Record<string, unknown>>({
    name: "glossary-storage",
    partialize: (state) => dataMembers(state),
  });
  return create<GlossaryState>()(
    persist((set, get) => ({ ...initialGlossaries, ...glossaryActions(set, get) }), persisted.options),
  );
}

export type GlossaryStore = ReturnType<typeof createGlossaryStore>;

export const useGlossaryStore = createGlossaryStore();
