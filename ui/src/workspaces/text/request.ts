// What the text workspace sends to start a completion: the template text, the
// prompt and the `stream_ai_completion` arguments. Pure; the store supplies
// the values it read at the moment of the start.

import { renderPrompt } from "../../state/templates/renderPrompt";
import type { CompletionArgs } from "../../host/commands";
import { completionRequest, templateText, type ServiceSettings } from "../serviceSettings";

/** The template for an image: the target code itself, never its English name. */
export function imagePrompt(targetCode: string): string {
  return `Please accurately translate the text shown in this image into ${targetCode}. Only output the translation.`;
}

export interface TranslationStart extends ServiceSettings {
  readonly input: string;
  /** A data address, or null without image. */
  readonly image: string | null;
  readonly sourceCode: string;
  readonly targetCode: string;
}

export function completionArgs(start: TranslationStart): CompletionArgs {
  const template = start.image === null ? templateText(start.activeTemplate) : imagePrompt(start.targetCode);
  const prompt = renderPrompt(template, {
    sourceLang: start.sourceCode,
    targetLang: start.targetCode,
    text: start.input,
    terms: start.terms,
  });
  return completionRequest(start, prompt, start.image);
}
