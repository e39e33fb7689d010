import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./App";
import { attachHost, exposeForAutomation } from "./host";
import { showInLanguage } from "./i18n";
import { resolvePageLanguage } from "./i18n/interfaceLanguage";
import { loadStores, useSettingsStore } from "./state";
import { settingsSelectors } from "./state/settings/selectors";
import "./index.css";

// Attach before anything else so the host hears "ready" as early as possible.
attachHost();
exposeForAutomation();

const container = document.getElementById("root");
if (!container) {
  throw new Error("index.html has no #root element");
}
const root = container;

// The stores are loaded before the first screen reads them. Loading settles
// every failure itself; should it still throw, the screen shows all the same.
void loadStores()
  .catch((error: unknown) => console.error("[state] loading the stores failed", error))
  // The first screen is already in a chosen language; the shell follows the session's and tells the host,
  // so the first screen never waits on the host's answer.
  .then(() =>
    showInLanguage(resolvePageLanguage(settingsSelectors.interfaceLanguage(useSettingsStore.getState()), null)),
  )
  .catch((error: unknown) => console.error("[i18n] the interface language could not be applied", error))
  .then(() => {
    createRoot(root).render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
  });
