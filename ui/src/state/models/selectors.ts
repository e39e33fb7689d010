// Plain reads of the model registry. The two list reads return the same array
// while the detected list and the settings map are unchanged, so components
// can subscribe to them directly.

import type { ModelData } from "./initialState";
import { toManagedModels, type ManagedModel } from "./modelList";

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
