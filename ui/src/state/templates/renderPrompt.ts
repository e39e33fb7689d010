// Fills a template with the languages and the text, and puts the active
// glossary's terms in front as the glossary block. Every replacement is
// literal: "$&", "$$" and the like in a value reach the prompt as they are.

import { getEnglishName } from "../languages/catalogue";
import type { GlossaryTerm } from "../glossaries/initialState";

export interface PromptValues {
  /** Language codes; "auto" is written as "Any Language". */
  readonly sourceLang: string;
  readonly targetLang: string;
  readonly text: string;
  readonly terms?: readonly GlossaryTerm[] | undefined;
}

export const GLOSSARY_INSTRUCTION =
  "The following is a list of specialized terms. You MUST use the provided translations:";

function replaceAllLiterally(subject: string, placeholder: string, value: string): string {
  return subject.split(placeholder).join(value);
}

/** The lines in front of a prompt that carries terms; the filled template follows on the next line. */
export function glossaryBlock(terms: readonly GlossaryTerm[]): string {
  const lines = [
    "",
    "<glossary>",
    GLOSSARY_INSTRUCTION,
    ...terms.map((t) => `- ${t.src} -> ${t.tgt}`),
    "</glossary>",
    "",
  ];
  return lines.join("\n");
}

export function renderPrompt(template: string, values: PromptValues): string {
  if (template === "") return values.text;

  // In this order, each step on the whole result of the one before, so a
  // placeholder name inside the text is replaced too.
  const replacements: ReadonlyArray<readonly [string, string]> = [
    ["{{text}}", values.text],
    ["{{sourceLang}}", getEnglishName(values.sourceLang)],
    ["{{targetLang}}", getEnglishName(values.targetLang)],
    ["{{sourceCode}}", values.sourceLang],
    ["{{targetCode}}", values.targetLang],
  ];
  const filled = replacements.reduce(
    (result, [placeholder, value]) => replaceAllLiterally(result, placeholder, value),
    template,
  );

  const terms = values.terms ?? [];
  return terms.length > 0 ? `${glossaryBlock(terms)}\n${filled}` : filled;
}
