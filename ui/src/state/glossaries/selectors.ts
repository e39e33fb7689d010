// Plain reads of the glossary store.

import { getActiveTerms } from "./activeTerms";
import type { GlossaryData } from "./initialState";

export const glossarySelectors = {
  glossaries: (s: GlossaryData) => s.glossaries,
  activeGlossaryId: (s: GlossaryData) => s.activeGlossaryId,
  activeTerms: (s: GlossaryData) => getActiveTerms(s.glossaries, s.activeGlossaryId),
};
