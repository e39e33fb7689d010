// Whether a block's translation kept the glossary: each term found in the
// source must show its required translation in the answer. Matching ignores
// case and width (NFKC, then case folding, so "ＡＰＩ" is "api" and "STRASSE"
// is "straße"). A term of a language that writes spaces matches whole words
// only ("API" is not found in "APIs" or "RAPID"); a term of a language that
// does not (Chinese, Japanese, Thai...) matches anywhere, as it has no word
// edges to look for. Korean writes spaces but joins its particles to the noun
// before them ("계약서를"), so it is matched anywhere too. Pure.

import type { GlossaryTerm } from "../../state/glossaries/initialState";

/** A term as a block keeps it: its two texts and nothing else of the glossary. */
export interface TermPair {
  readonly src: string;
  readonly tgt: string;
}

// Scripts written without spaces between words (and Hangul, see above): a term
// in them is matched anywhere, and a letter of them is never part of a Latin
// word next to it.
const UNSPACED =
  /[\p{sc=Hangul}\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Thai}\p{sc=Lao}\p{sc=Khmer}\p{sc=Myanmar}\p{sc=Tibetan}\u3000-\u303f\u30fc]/u;
const WORD_CHARACTER = /[\p{L}\p{N}\p{M}]/u;

/**
 * Case folding with what the page has: upper then lower case folds the
 * letters whose folding is not their lower case alone (ß and ss, final sigma
 * and sigma).
 */
export function foldForMatching(text: string): string {
  return text.normalize("NFKC").toUpperCase().toLowerCase().normalize("NFKC");
}

/** A letter or digit of a language that writes spaces: one that continues a word. */
function continuesWord(character: string | undefined): boolean {
  return character !== undefined && WORD_CHARACTER.test(character) && !UNSPACED.test(character);
}

/** The character before `index` (a whole surrogate pair), or undefined at the start. */
function characterBefore(text: string, index: number): string | undefined {
  if (index === 0) return undefined;
  const code = text.charCodeAt(index - 1);
  const pair = index >= 2 && code >= 0xdc00 && code <= 0xdfff;
  return text.slice(pair ? index - 2 : index - 1, index);
}

function characterAt(text: string, index: number): string | undefined {
  const point = text.codePointAt(index);
  return point === undefined ? undefined : String.fromCodePoint(point);
}

/** `needle` (folded, not empty) in `haystack` (folded), as a whole word when the needle is of a spaced language. */
function occursFolded(haystack: string, needle: string): boolean {
  // The edges that matter are the needle's own: "AI" in "用AI做" is a word, "AI" in "RAID" is not.
  const checkStart = continuesWord(characterAt(needle, 0));
  const checkEnd = continuesWord(characterBefore(needle, needle.length));
  for (let from = haystack.indexOf(needle); from !== -1; from = haystack.indexOf(needle, from + 1)) {
    if (checkStart && continuesWord(characterBefore(haystack, from))) continue;
    if (checkEnd && continuesWord(characterAt(haystack, from + needle.length))) continue;
    return true;
  }
  return false;
}

/** `term` occurs in `text`, by the rules above; an empty or blank term occurs nowhere. */
export function containsTerm(text: string, term: string): boolean {
  const needle = foldForMatching(term).trim();
  return needle !== "" && occursFolded(foldForMatching(text), needle);
}

/**
 * The terms whose source occurs in `source` while their required translation
 * is absent from `translation`, in glossary order, each once.
 */
export function missingTerms(source: string, translation: string, terms: readonly GlossaryTerm[]): TermPair[] {
  const folded = { source: foldForMatching(source), translation: foldForMatching(translation) };
  const missing: TermPair[] = [];
  for (const { src, tgt } of terms) {
    const wanted = foldForMatching(src).trim();
    const required = foldForMatching(tgt).trim();
    // A term without a required translation asks for nothing that could be missing.
    if (wanted === "" || required === "") continue;
    if (!occursFolded(folded.source, wanted) || occursFolded(folded.translation, required)) continue;
    if (!missing.some((term) => term.src === src && term.tgt === tgt)) missing.push({ src, tgt });
  }
  return missing;
}

/**
 * The terms of a block's re-translation: those it missed last time first (as
 * long as the glossary still holds them), then the rest in glossary order.
 */
export function termsMissedFirst(
  terms: readonly GlossaryTerm[],
  missed: readonly TermPair[] | undefined,
): readonly GlossaryTerm[] {
  if (missed === undefined || missed.length === 0) return terms;
  const wasMissed = (term: GlossaryTerm) => missed.some((m) => m.src === term.src && m.tgt === term.tgt);
  return [...terms.filter(wasMissed), ...terms.filter((term) => !wasMissed(term))];
}
