// The template manager page's state: the working copy and the template
// pending deletion. One store per shown page; the template store changes
// only on save and on a confirmed deletion.

import { createStore } from "zustand";
import { useTemplateStore } from "../../state";
import type { PromptTemplate } from "../../state/templates/builtIns";
import { t } from "../../i18n";
import { shownTemplateName } from "../../state/templates/shownName";
import { freshClockId } from "../freshId";

export const COPY_SUFFIX = " (Copy)";

export interface TemplatePageData {
  working: PromptTemplate | null;
  pendingDeletion: string | null;
}

export interface TemplatePageActions {
  startNew(): void;
  edit(template: PromptTemplate): void;
  changeWorking(change: Partial<Pick<PromptTemplate, "name" | "template">>): void;
  save(): void;
  cancel(): void;
  askDeletion(id: string): void;
  confirmDeletion(): void;
  closeDeletion(): void;
}

export type TemplatePageState = TemplatePageData & TemplatePageActions;

export function createTemplatePageStore(now: () => number = Date.now) {
  return createStore<TemplatePageState>()((set, get) => ({
    working: null,
    pendingDeletion: null,
    startNew: () => set({ working: { id: "", name: t("settings.templates.newName"), template: "", isBuiltIn: false } }),
    // A built-in is edited under the name it is shown by, so its copy is named in the interface language.
    edit: (template) => set({ working: { ...template, name: shownTemplateName(template) } }),
    changeWorking: (change) => {
      const { working } = get();
      // A built-in template is shown read-only and never changes.
      if (working && !working.isBuiltIn) set({ working: { ...working, ...change } });
    },
    save: () => {
      const { working } = get();
      if (!working) return;
      const templates = useTemplateStore.getState();
      const newId = freshClockId("custom-", now(), (id) => templates.templates.some((t) => t.id === id));
      if (working.isBuiltIn) {
        templates.addTemplate({
          id: newId,
          name: working.name + COPY_SUFFIX,
          template: working.template,
          isBuiltIn: false,
        });
      } else if (templates.templates.some((t) => t.id === working.id)) {
        templates.updateTemplate(working);
      } else {
        templates.addTemplate({ ...working, id: newId, isBuiltIn: false });
      }
      set({ working: null });
    },
    cancel: () => set({ working: null }),
    askDeletion: (pendingDeletion) => set({ pendingDeletion }),
    confirmDeletion: () => {
      const { pendingDeletion } = get();
      if (pendingDeletion !== null) useTemplateStore.getState().removeTemplate(pendingDeletion);
      set({ pendingDeletion: null });
    },
    closeDeletion: () => set({ pendingDeletion: null }),
  }));
}

export type TemplatePageStore = ReturnType<typeof createTemplatePageStore>;
