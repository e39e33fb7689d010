import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./App";
import { attachHost, exposeForAutomation } from "./host";
import { loadStores } from "./state";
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
  .then(() => {
    createRoot(root).render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
  });
