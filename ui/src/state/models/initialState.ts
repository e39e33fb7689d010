// The model registry's fields and defaults. The first three are stored, and
// the per-service settings once one is set.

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

/** The user's settings for one AI service, by its address. A missing member takes its default. */
export interface ServiceConfig {
  /** Requests a document run keeps in flight, 1 to 8; 1 (one after another) by default. */
  readonly parallelRequests?: number;
}

export interface ModelData {
  /** Per model id; entries are never removed. */
  modelConfigs: Readonly<Record<string, ModelSettings>>;
  /** The host's last answer, unchanged and in its order. */
  detectedModels: readonly OpenAiModel[];
  currentModelId: string | null;
  /** Per service address (serviceKey); entries are never removed. */
  serviceConfigs: Readonly<Record<string, ServiceConfig>>;
  /** A refresh is under way. Not stored. */
  isLoading: boolean;
  /** Why the last refresh failed; null after a good one. Not stored. */
  error: string | null;
}

export const initialModels: ModelData = {
  modelConfigs: {},
  detectedModels: [],
  currentModelId: null,
  serviceConfigs: {},
  isLoading: false,
  error: null,
};
