// Pure rules of the model registry: first-seen vision marks, the managed and
// visible model lists, and the choice of the current model after a refresh.

import type { ModelSettings, OpenAiModel } from "./initialState";

/** How workspaces and the settings page see a model; built on demand, never stored. */
export interface ManagedModel {
  readonly id: string;
  readonly name: string;
  readonly config: { readonly isVision: boolean; readonly isHidden: boolean };
}

const VISION_HINTS = ["llava", "vision", "minicpm"];

export function looksLikeVisionModel(id: string): boolean {
  const lower = id.toLowerCase();
  return VISION_HINTS.some((hint) => lower.includes(hint));
}

/**
 * The settings map with an entry added for every model seen for the first
 * time. Existing entries, also of models no longer offered, stay as they are.
 */
export function withFirstSeenModels(
  configs: Readonly<Record<string, ModelSettings>>,
  models: readonly OpenAiModel[],
): Record<string, ModelSettings> {
  const next: Record<string, ModelSettings> = { ...configs };
  for (const { id } of models) {
    if (!Object.hasOwn(next, id)) {
      next[id] = { isVision: looksLikeVisionModel(id), isHidden: false };
    }
  }
  return next;
}

export function toManagedModels(
  models: readonly OpenAiModel[],
  configs: Readonly<Record<string, ModelSettings>>,
): ManagedModel[] {
  return models.map(({ id }) => {
    const entry = Object.hasOwn(configs, id) ? configs[id] : undefined;
    return {
      id,
      name: id,
      config: { isVision: entry?.isVision === true, isHidden: entry?.isHidden === true },
    };
  });
}

/** The current model after a refresh: kept while it is visible, else the first visible one, else none. */
export function chooseCurrentModel(current: string | null, visible: readonly ManagedModel[]): string | null {
  if (visible.some((model) => model.id === current)) return current;
  return visible[0]?.id ?? null;
}

export function isModelList(value: unknown): value is OpenAiModel[] {
  return (
    Array.isArray(value) &&
    value.every(
      (item: unknown) => typeof item === "object" && item !== null && typeof Reflect.get(item, "id") === "string",
    )
  );
}
