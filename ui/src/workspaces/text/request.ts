// What the text workspace sends to start a completion: the template text, the
// prompt and the `stream_ai_completion` arguments. Pure; the store supplies
// the values it read at the moment of the start.

import type { GlossaryTerm } from "../../state/glossaries/initialState";
import type { PromptTemplate } from "../../state/templates/builtIns";
import { renderPrompt } from "../../state/templates/renderPrompt";

/** The template for an image: the target code itself, never its English name. */
export function imagePrompt(targetCode: string): string {
  return `Please accurately translate the text shown in this image into ${targetCode}. Only output the translation.`;
}

/** The active template's text, or "{{text}}" when there is none or it is empty. */
export function templateText(active: PromptTemplate | undefined): string {
  return active?.template ? active.template : "{{text}}";
}

/** The Base64 content of a data address: the part after its comma. */
export function dataAddressContent(dataAddress: string): string {
  return dataAddress.slice(dataAddress.indexOf(",") + 1);
}

export interface TranslationStart {
  readonly input: string;
  /** A data address, or null without image. */
  readonly image: string | null;
  readonly sourceCode: string;
  readonly targetCode: string;
  readonly activeTemplate: PromptTemplate | undefined;
  readonly terms: readonly GlossaryTerm[];
  readonly model: string | null;
  readonly endpoint: string;
  /** Null for the empty key. */
  readonly apiKey: string | null;
  readonly temperature: number;
  readonly top_p: number;
}

export interface CompletionArgs {
  endpoint: string;
  apiKey: string | null;
  payload: {
    model: string | null;
    prompt: string;
    stream: true;
    images: string[] | null;
    options: { temperature: number; top_p: number };
  };
}

export function completionArgs(start: TranslationStart): CompletionArgs {
  const template = start.image === null ? templateText(start.activeTemplate) : imagePrompt(start.targetCode);
  const prompt = renderPrompt(template, {
    sourceLang: start.sourceCode,
    targetLang: start.targetCode,
    text: start.input,
    terms: start.terms,
  });
  return {
    endpoint: start.endpoint,
    apiKey: start.apiKey,
    payload: {
      model: start.model,
      prompt,
      stream: true,
      images: start.image === null ? null : [dataAddressContent(start.image)],
      options: { temperature: start.temperature, top_p: start.top_p },
    },
  };
}
