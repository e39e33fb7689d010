// The front end's four persisted stores, and their loading at start.

import { useGlossaryStore } from "./glossaries/store";
import { useModelStore } from "./models/store";
import { useSettingsStore } from "./settings/store";
import { useTemplateStore } from "./templates/store";

export { useGlossaryStore, useModelStore, useSettingsStore, useTemplateStore };

/**
 * Completes the loading of the stores before the first screen. Each store
 * loaded its local-storage value when it was created (above, synchronously);
 * what remains is the API key from the host's secret store.
 */
export async function loadStores(): Promise<void> {
  await useSettingsStore.getState().loadApiKey();
}
