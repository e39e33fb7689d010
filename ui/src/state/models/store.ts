// "model-storage": the models the AI service offers, the user's marks per
// model (vision, hidden) and the current model. Stores modelConfigs,
// detectedModels and currentModelId, and serviceConfigs once a service has a
// setting (so what was stored before such settings existed reads as it did);
// isLoading and error start afresh.

import { create } from "zustand";
import { persist } from "zustand/middleware";
import { persistedStore } from "../persisted";
import { useSettingsStore, type SettingsStore } from "../settings/store";
import { modelActions, type ModelActions } from "./actions";
import { initialModels, type ModelData } from "./initialState";

export type ModelState = ModelData & ModelActions;

export type StoredModels = Pick<ModelData, "modelConfigs" | "detectedModels" | "currentModelId"> &
  Partial<Pick<ModelData, "serviceConfigs">>;

/** `settings` gives the endpoint and key for refreshes. */
export function createModelStore(settings: SettingsStore = useSettingsStore) {
  const persisted = persistedStore<ModelState, StoredModels>({
    name: "model-storage",
    partialize: ({ modelConfigs, detectedModels, currentModelId, serviceConfigs }) => ({
      modelConfigs,
      detectedModels,
      currentModelId,
      ...(Object.keys(serviceConfigs).length > 0 ? { serviceConfigs } : {}),
    }),
    notLoaded: ["isLoading", "error"],
  });
  return create<ModelState>()(
    persist((set, get) => ({ ...initialModels, ...modelActions(set, get, settings) }), persisted.options),
  );
}

export type ModelStore = ReturnType<typeof createModelStore>;

export const useModelStore = createModelStore();
