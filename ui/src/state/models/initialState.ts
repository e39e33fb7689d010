// The model registry's fields and defaults. Only the first three are stored.

/** One entry of the service's model list, as the host returns it. Only `id` is used. */
export interface OpenAiModel {
  readonly id: string;
  readonly object: string;
}

/** The user's marks for one model. A missing member counts as no. */
export interface ModelSettings {
  readonly isVision?: boolean;
  readonly isHidden?: boolean;
}

export interface ModelData {
  /** Per model id; entries are never removed. */
  modelConfigs: Readonly<Record<string, ModelSettings>>;
  /** The host's last answer, unchanged and in its order. */
  detectedModels: readonly OpenAiModel[];
  currentModelId: string | null;
  /** A refresh is under way. Not stored. */
  isLoading: boolean;
  /** Why the last refresh failed; null after a good one. Not stored. */
  error: string | null;
}

export const initialModels: ModelData = {
  modelConfigs: {},
  detectedModels: [],
  currentModelId: null,
  isLoading: false,
  error: null,
};
