// The model registry's operations. Every `set` is a change, so the persist
// middleware writes the stored selection after each one.

import { services } from "../../host/services";
import { t } from "../../i18n";
import { apiKeyForHost } from "../settings/secretKey";
import type { SettingsStore } from "../settings/store";
import type { ModelData } from "./initialState";
import { chooseCurrentModel, isModelList, withFirstSeenModels, type ManagedModel } from "./modelList";
import { MAX_PARALLEL_REQUESTS, MIN_PARALLEL_REQUESTS, modelSelectors, serviceKey } from "./selectors";

export interface ModelActions {
  /** Refreshes the model list from the host; resolves once the host has answered. */
  fetchModels(): Promise<void>;
  /** Makes the model current; no check that it is known or visible. */
  setModel(id: string): void;
  toggleVision(id: string): void;
  /** Does not change the current model. */
  toggleVisibility(id: string): void;
  /** Switches "reduce thinking" of the model (on unless the user let it think). */
  toggleThinking(id: string): void;
  /** The requests a document run keeps in flight with the service at `endpoint`, held to 1-8. */
  setParallelRequests(endpoint: string, count: number): void;
  getManagedModels(): ManagedModel[];
  getVisibleModels(): ManagedModel[];
}

type SetModels = (change: Partial<ModelData> | ((state: ModelData) => Partial<ModelData>)) => void;

export function modelActions(set: SetModels, get: () => ModelData, settings: SettingsStore): ModelActions {
  const toggle = (id: string, mark: "isVision" | "isHidden" | "keepThinking") =>
    set((state) => {
      const entry = Object.hasOwn(state.modelConfigs, id) ? state.modelConfigs[id] : undefined;
      return { modelConfigs: { ...state.modelConfigs, [id]: { ...entry, [mark]: !entry?.[mark] } } };
    });

  return {
    async fetchModels() {
      set({ isLoading: true, error: null });
      const { ollamaEndpoint, apiKey } = settings.getState();
      let models;
      try {
        const answer = await services.getAiModels({ endpoint: ollamaEndpoint, apiKey: apiKeyForHost(apiKey) });
        if (!isModelList(answer)) throw new Error(`the host answered with no model list: ${JSON.stringify(answer)}`);
        models = answer;
      } catch (failure) {
        console.error("[model-storage] the model list could not be refreshed:", failure);
        set({ isLoading: false, error: typeof failure === "string" ? failure : t("errors.connectionFailed") });
        return;
      }
      set((state) => ({
        detectedModels: models,
        modelConfigs: withFirstSeenModels(state.modelConfigs, models),
        isLoading: false,
        error: null,
      }));
      // Read now, after the answer: a model chosen during the wait counts.
      const state = get();
      set({ currentModelId: chooseCurrentModel(state.currentModelId, modelSelectors.visibleModels(state)) });
    },
    setModel: (currentModelId) => set({ currentModelId }),
    toggleVision: (id) => toggle(id, "isVision"),
    toggleVisibility: (id) => toggle(id, "isHidden"),
    toggleThinking: (id) => toggle(id, "keepThinking"),
    setParallelRequests: (endpoint, count) =>
      set((state) => {
        const key = serviceKey(endpoint);
        const entry = Object.hasOwn(state.serviceConfigs, key) ? state.serviceConfigs[key] : undefined;
        const held = Math.min(MAX_PARALLEL_REQUESTS, Math.max(MIN_PARALLEL_REQUESTS, Math.round(count)));
        const parallel = Number.isFinite(held) ? held : MIN_PARALLEL_REQUESTS;
        return { serviceConfigs: { ...state.serviceConfigs, [key]: { ...entry, parallelRequests: parallel } } };
      }),
    getManagedModels: () => modelSelectors.managedModels(get()),
    getVisibleModels: () => modelSelectors.visibleModels(get()),
  };
}
