// The prompt-template store's operations. Built-in templates are never
// replaced or removed; an operation that changes nothing still writes.

import { HY_MT_TEMPLATE, isBuiltIn, type PromptTemplate } from "./builtIns";
import type { TemplateData } from "./initialState";
import { renderPrompt, type PromptValues } from "./renderPrompt";
import { resolveActiveTemplate } from "./resolveActiveTemplate";

export interface TemplateActions {
  /** Appends a user template (the caller gives id, name, text and isBuiltIn false). */
  addTemplate(template: PromptTemplate): void;
  removeTemplate(id: string): void;
  updateTemplate(template: PromptTemplate): void;
  setManualTemplateId(id: string | null): void;
  /** The template for a model name (may be empty). */
  resolveActiveTemplate(modelName: string): PromptTemplate;
  renderPrompt(template: string, values: PromptValues): string;
}

type SetTemplates = (change: Partial<TemplateData> | ((state: TemplateData) => Partial<TemplateData>)) => void;

export function templateActions(set: SetTemplates, get: () => TemplateData): TemplateActions {
  return {
    addTemplate: (template) => set((state) => ({ templates: [...state.templates, template] })),
    removeTemplate: (id) => set((state) => ({ templates: state.templates.filter((t) => t.id !== id || isBuiltIn(t)) })),
    updateTemplate: (template) =>
      set((state) => ({
        templates: state.templates.map((t) => (t.id === template.id && !isBuiltIn(t) ? template : t)),
      })),
    setManualTemplateId: (manualTemplateId) => set({ manualTemplateId }),
    resolveActiveTemplate: (modelName) => {
      const { templates, manualTemplateId } = get();
      // The built-ins always lead the list, so the fallback is never reached in practice.
      return resolveActiveTemplate(templates, manualTemplateId, modelName) ?? HY_MT_TEMPLATE;
    },
    renderPrompt,
  };
}
