// The terms that go into every prompt: those of the active glossary.

import type { Glossary, GlossaryTerm } from "./initialState";

const NO_TERMS: readonly GlossaryTerm[] = [];

/**
 * The terms of the first glossary whose id is `activeGlossaryId`; empty when
 * none is active, none has that id, or it has no terms.
 */
export function getActiveTerms(
  glossaries: readonly Glossary[],
  activeGlossaryId: string | null,
): readonly GlossaryTerm[] {
  if (activeGlossaryId === null) return NO_TERMS;
  const active = glossaries.find((g) => g.id === activeGlossaryId);
  return Array.isArray(active?.terms) ? active.terms : NO_TERMS;
}
