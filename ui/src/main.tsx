import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./App";
import { attachHost, exposeForAutomation } from "./host";
import "./index.css";

// Attach before the first render so the host hears "ready" as early as possible.
attachHost();
exposeForAutomation();

const container = document.getElementById("root");
if (!container) {
  throw new Error("index.html has no #root element");
}
createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
