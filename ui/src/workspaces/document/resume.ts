// Where the translate button would pick up: a press with the configuration of
// the last full run resumes at the first block not yet translated, and then
// the button says so ("继续"). The configuration is read from the shared
// stores the same way a run reads it.

import { useGlossaryStore, useModelStore, useTemplateStore } from "../../state";
import { isSettled, type Block } from "./blocks";
import { isFullRun, type RunConfig } from "./prompts";

/** The run configuration as the stores hold it now, for a document in `targetLang` with `background`. */
export function currentRunConfig(targetLang: string, background: string): RunConfig {
  return {
    targetLang,
    model: useModelStore.getState().currentModelId,
    template: useTemplateStore.getState().manualTemplateId,
    glossary: useGlossaryStore.getState().activeGlossaryId,
    background,
  };
}

/** The position of the block a press resumes at, when it resumes past a translated block; else null. */
export function resumePoint(blocks: readonly Block[], last: RunConfig | null, current: RunConfig): number | null {
  if (isFullRun(blocks, last, current) || !blocks.some(isSettled)) return null;
  const first = blocks.findIndex((block) => !isSettled(block));
  return first === -1 ? null : first;
}

/** `resumePoint` for the shown blocks, following the shared stores as they change. */
export function useResumePoint(
  blocks: readonly Block[],
  last: RunConfig | null,
  targetLang: string,
  background: string,
) {
  // Subscribed so a change of model, template or glossary redraws the button.
  useModelStore((s) => s.currentModelId);
  useTemplateStore((s) => s.manualTemplateId);
  useGlossaryStore((s) => s.activeGlossaryId);
  return resumePoint(blocks, last, currentRunConfig(targetLang, background));
}
