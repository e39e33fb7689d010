// The glossary store's fields, both stored in this order, and their defaults.

/** A required translation. Terms imported from JSON keep any further members they carry. */
export interface GlossaryTerm {
  readonly src: string;
  readonly tgt: string;
  readonly [extra: string]: unknown;
}

export interface Glossary {
  readonly id: string;
  readonly name: string;
  /** In the order added or imported: the order of the glossary block's lines. */
  readonly terms: readonly GlossaryTerm[];
}

export interface GlossaryData {
  /** In the order they were added. */
  glossaries: readonly Glossary[];
  /** The glossary whose terms go into prompts; null means none. */
  activeGlossaryId: string | null;
}

export const initialGlossaries: GlossaryData = {
  glossaries: [],
  activeGlossaryId: null,
};
