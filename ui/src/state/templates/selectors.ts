// Plain reads of the prompt-template store.

import type { TemplateData } from "./initialState";

export const templateSelectors = {
  templates: (s: TemplateData) => s.templates,
  manualTemplateId: (s: TemplateData) => s.manualTemplateId,
};
