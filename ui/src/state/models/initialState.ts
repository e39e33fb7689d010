// The model registry's fields and defaults. Only the first three are stored.

/** One entry of the service's model list, as the host returns it. */
export interface OpenAiModel {
  readonly id: string;
  readonly object: string | null;
  /** Who the service says owns the model ("library" from Ollama, "llamacpp", "vllm", "openai"...). */
  readonly owned_by?: string | null;
  /** The model's context in tokens, where the service tells it. */
  readonly context_length?: number | null;
}

/** The user's marks for one model. A missing member counts as no. */
export interface ModelSettings {
  readonly isVision?: boolean;
  readonly isHidden?: boolean;
  /** The user lets the model think as long as it likes; by default it is asked to think less. */
  readonly keepThinking?: boolean;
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
