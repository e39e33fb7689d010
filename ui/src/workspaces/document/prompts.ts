// What a document block sends: its prompt, with the document background and
// the tail of the previous translation in front, and the completion
// arguments. Also the run configuration that decides between a full run and
// a resume. Pure; the store supplies the values it read.

import { renderPrompt } from "../../state/templates/renderPrompt";
import type { CompletionArgs } from "../../host/commands";
import { completionRequest, templateText, type ServiceSettings } from "../serviceSettings";
import { isSettled, type Block } from "./blocks";
import { tailUnits } from "./codeUnits";

export const PREVIOUS_CONTEXT_LENGTH = 500;
export const RUN_IMAGE_TEMPLATE = "Translate all text in this image into {{targetLang}}.";
export const RETRANSLATE_IMAGE_TEMPLATE = "Translate image text to {{targetLang}}";

/** The five values a resume must find unchanged. */
export interface RunConfig {
  readonly targetLang: string;
  readonly model: string | null;
  readonly template: string | null;
  readonly glossary: string | null;
  readonly background: string;
}

export function sameRunConfig(a: RunConfig | null, b: RunConfig): boolean {
  return (
    a !== null &&
    a.targetLang === b.targetLang &&
    a.model === b.model &&
    a.template === b.template &&
    a.glossary === b.glossary &&
    a.background === b.background
  );
}

/** A full run after any change of configuration, or when every block is done (or skipped) already. */
export function isFullRun(blocks: readonly Block[], last: RunConfig | null, current: RunConfig): boolean {
  return !sameRunConfig(last, current) || blocks.every(isSettled);
}

/** "[Document Background]: ..." and "[Previous Context]: ..." (its last 500 code units), each when not empty. */
export function promptPrefix(background: string, previousContext: string): string {
  let prefix = "";
  if (background !== "") prefix += `[Document Background]: ${background}\n\n`;
  if (previousContext !== "")
    prefix += `[Previous Context]: ...${tailUnits(previousContext, PREVIOUS_CONTEXT_LENGTH)}\n\n`;
  return prefix;
}

/** Everything a block's request is made of, read when the run (or re-translation) starts. */
export interface BlockRequestSettings extends ServiceSettings {
  readonly sourceLang: string;
  readonly targetLang: string;
  readonly background: string;
}

export type ImagePromptKind = "run" | "retranslate";

export function blockPrompt(
  block: Block,
  previousContext: string,
  settings: BlockRequestSettings,
  imageKind: ImagePromptKind,
): string {
  const prefix = promptPrefix(settings.background, previousContext);
  if (block.type === "image") {
    const template = imageKind === "run" ? RUN_IMAGE_TEMPLATE : RETRANSLATE_IMAGE_TEMPLATE;
    return renderPrompt(prefix + template, {
      sourceLang: "auto",
      targetLang: settings.targetLang,
      text: "",
      terms: settings.terms,
    });
  }
  return renderPrompt(prefix + templateText(settings.activeTemplate), {
    sourceLang: settings.sourceLang,
    targetLang: settings.targetLang,
    text: block.content,
    terms: settings.terms,
  });
}

export function blockCompletionArgs(
  block: Block,
  previousContext: string,
  settings: BlockRequestSettings,
  imageKind: ImagePromptKind,
): CompletionArgs {
  const image = block.type === "image" ? block.content : null;
  return completionRequest(settings, blockPrompt(block, previousContext, settings, imageKind), image);
}
