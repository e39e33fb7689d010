// The glossary store's operations. None checks ids; every call writes.

import { getActiveTerms } from "./activeTerms";
import type { Glossary, GlossaryData, GlossaryTerm } from "./initialState";

export interface GlossaryActions {
  addGlossary(glossary: Glossary): void;
  /** Replaces, whole, every glossary with the record's id. */
  updateGlossary(glossary: Glossary): void;
  /** Removes every glossary with that id; removing the active one leaves none active. */
  removeGlossary(id: string): void;
  setActiveGlossary(id: string | null): void;
  getActiveTerms(): readonly GlossaryTerm[];
}

type SetGlossaries = (change: Partial<GlossaryData> | ((state: GlossaryData) => Partial<GlossaryData>)) => void;

export function glossaryActions(set: SetGlossaries, get: () => GlossaryData): GlossaryActions {
  return {
    addGlossary: (glossary) => set((state) => ({ glossaries: [...state.glossaries, glossary] })),
    updateGlossary: (glossary) =>
      set((state) => ({ glossaries: state.glossaries.map((g) => (g.id === glossary.id ? glossary : g)) })),
    removeGlossary: (id) =>
      set((state) => ({
        glossaries: state.glossaries.filter((g) => g.id !== id),
        activeGlossaryId: state.activeGlossaryId === id ? null : state.activeGlossaryId,
      })),
    setActiveGlossary: (activeGlossaryId) => set({ activeGlossaryId }),
    getActiveTerms: () => {
      const { glossaries, activeGlossaryId } = get();
      return getActiveTerms(glossaries, activeGlossaryId);
    },
  };
}
