// Plain reads of the model registry. The two list reads return the same array
// while the detected list and the settings map are unchanged, so components
// can subscribe to them directly.

import type { ThinkingFields } from "../../host/commands";
import type { ModelData, OpenAiModel } from "./initialState";
import { toManagedModels, type ManagedModel } from "./modelList";
import { reduceThinkingFields, serviceKind, serviceName, type ServiceKind } from "./serviceKind";

let lastInputs: Pick<ModelData, "detectedModels" | "modelConfigs"> | null = null;
let lastManaged: ManagedModel[] = [];
let lastVisible: ManagedModel[] = [];

function lists(s: ModelData): { managed: ManagedModel[]; visible: ManagedModel[] } {
  if (!lastInputs || lastInputs.detectedModels !== s.detectedModels || lastInputs.modelConfigs !== s.modelConfigs) {
    lastInputs = { detectedModels: s.detectedModels, modelConfigs: s.modelConfigs };
    lastManaged = toManagedModels(s.detectedModels, s.modelConfigs);
    lastVisible = lastManaged.filter((model) => !model.config.isHidden);
  }
  return { managed: lastManaged, visible: lastVisible };
}

export const modelSelectors = {
  managedModels: (s: ModelData) => lists(s).managed,
  visibleModels: (s: ModelData) => lists(s).visible,
  currentModelId: (s: ModelData) => s.currentModelId,
  isLoading: (s: ModelData) => s.isLoading,
  error: (s: ModelData) => s.error,
};

export const MIN_PARALLEL_REQUESTS = 1;
export const MAX_PARALLEL_REQUESTS = 8;

/** The address a service's settings are kept under: as typed, without spaces around it or slashes at its end. */
export function serviceKey(endpoint: string): string {
  return endpoint.trim().replace(/\/+$/, "");
}

/** The document run's requests in flight for the service at `endpoint`: 1 unless a whole number 2-8 is stored. */
export function parallelRequests(s: Pick<ModelData, "serviceConfigs">, endpoint: string): number {
  const key = serviceKey(endpoint);
  const stored = Object.hasOwn(s.serviceConfigs, key) ? s.serviceConfigs[key]?.parallelRequests : undefined;
  return typeof stored === "number" && Number.isInteger(stored) && stored >= 1 && stored <= MAX_PARALLEL_REQUESTS
    ? stored
    : MIN_PARALLEL_REQUESTS;
}

/** The configured service and the current model as far as the model list tells them. */
export interface CurrentService {
  readonly kind: ServiceKind;
  /** For the user: "Ollama", "llama.cpp", ... or the address's host and port. */
  readonly name: string;
  /** The current model's entry of the model list, if listed. */
  readonly model: OpenAiModel | undefined;
  /** The fields sent to make the current model think less; null to send none. */
  readonly thinking: ThinkingFields | null;
  /** The current model's context in tokens, where the service told it. */
  readonly contextLength: number | null;
}

/** The kind of the service: from the current model's owner, else any listed model's, else the address. */
export function currentService(s: ModelData, endpoint: string): CurrentService {
  const model = s.detectedModels.find((entry) => entry.id === s.currentModelId);
  const owner = model?.owned_by ?? s.detectedModels.find((entry) => entry.owned_by)?.owned_by ?? null;
  const kind = serviceKind(owner, endpoint);
  const settings =
    s.currentModelId !== null && Object.hasOwn(s.modelConfigs, s.currentModelId)
      ? s.modelConfigs[s.currentModelId]
      : undefined;
  const contextLength = model?.context_length;
  return {
    kind,
    name: serviceName(kind, endpoint),
    model,
    thinking: settings?.keepThinking === true ? null : reduceThinkingFields(kind),
    contextLength: typeof contextLength === "number" && contextLength > 0 ? contextLength : null,
  };
}
