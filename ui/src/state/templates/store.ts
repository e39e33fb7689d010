// "prompt-templates": the user's own templates and the manual template choice.
// Only those are stored; the two built-ins always come from the program and
// are put back in front after loading.

import { create } from "zustand";
import { persist } from "zustand/middleware";
import { persistedStore } from "../persisted";
import { templateActions, type TemplateActions } from "./actions";
import { isBuiltIn, withBuiltIns } from "./builtIns";
import { initialTemplates, type TemplateData } from "./initialState";

export type TemplateState = TemplateData & TemplateActions;

export type StoredTemplates = TemplateData;

export function createTemplateStore() {
  const persisted = persistedStore<TemplateState, StoredTemplates>({
    name: "prompt-templates",
    partialize: ({ templates, manualTemplateId }) => ({
      templates: templates.filter((t) => !isBuiltIn(t)),
      manualTemplateId,
    }),
    afterLoad: (state) => ({ ...state, templates: withBuiltIns(state.templates) }),
  });
  return create<TemplateState>()(
    persist((set, get) => ({ ...initialTemplates, ...templateActions(set, get) }), persisted.options),
  );
}

export type TemplateStore = ReturnType<typeof createTemplateStore>;

export const useTemplateStore = createTemplateStore();
