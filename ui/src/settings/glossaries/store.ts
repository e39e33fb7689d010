// The glossary manager page's state (working copy, new-term inputs, glossary
// pending deletion) and its file work: export through the save dialog,
// import through the open dialog. One store per shown page.

import { createStore } from "zustand";
import { desktop } from "../../host/desktop";
import { useGlossaryStore } from "../../state";
import type { Glossary, GlossaryTerm } from "../../state/glossaries/initialState";
import { t } from "../../i18n";
import { freshClockId } from "../freshId";
import { decodeGlossaryFile, glossaryFileText, parseGlossaryFile, type GlossaryFileForm } from "./glossaryFormats";

export interface GlossaryPageData {
  working: Glossary | null;
  newSrc: string;
  newTgt: string;
  pendingDeletion: string | null;
}

export interface GlossaryPageActions {
  startNew(): void;
  edit(glossary: Glossary): void;
  rename(name: string): void;
  setNewSrc(text: string): void;
  setNewTgt(text: string): void;
  /** Appends the pair when both inputs hold something, then empties them. */
  addTerm(): void;
  removeTerm(index: number): void;
  save(): void;
  cancel(): void;
  askDeletion(id: string): void;
  confirmDeletion(): void;
  closeDeletion(): void;
  exportGlossary(glossary: Glossary, form: GlossaryFileForm): Promise<void>;
  importGlossary(): Promise<void>;
}

export type GlossaryPageState = GlossaryPageData & GlossaryPageActions;

export interface GlossaryPageDeps {
  host: Pick<typeof desktop, "saveFile" | "writeTextFile" | "openFile" | "readFileBytes">;
  now(): number;
  messageBox(text: string): void;
}

export const defaultGlossaryPageDeps: GlossaryPageDeps = {
  host: desktop,
  now: () => Date.now(),
  messageBox: (text) => window.alert(text),
};

/** The last part of a path, as the file's name. */
export function fileNameOf(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

const emptyInputs = { newSrc: "", newTgt: "" };

export function createGlossaryPageStore(deps: GlossaryPageDeps = defaultGlossaryPageDeps) {
  const { host } = deps;
  const newId = () =>
    freshClockId("", deps.now(), (id) => useGlossaryStore.getState().glossaries.some((g) => g.id === id));
  const withWorking = (get: () => GlossaryPageState, change: (g: Glossary) => Glossary) => {
    const { working } = get();
    return working ? { working: change(working) } : {};
  };

  return createStore<GlossaryPageState>()((set, get) => ({
    working: null,
    ...emptyInputs,
    pendingDeletion: null,

    startNew: () => set({ working: { id: "", name: t("settings.glossaries.newName"), terms: [] }, ...emptyInputs }),
    edit: (glossary) => set({ working: { ...glossary, terms: [...glossary.terms] }, ...emptyInputs }),
    rename: (name) => set(withWorking(get, (g) => ({ ...g, name }))),
    setNewSrc: (newSrc) => set({ newSrc }),
    setNewTgt: (newTgt) => set({ newTgt }),
    addTerm: () => {
      const { newSrc, newTgt } = get();
      if (newSrc === "" || newTgt === "") return;
      set({
        ...withWorking(get, (g) => ({ ...g, terms: [...g.terms, { src: newSrc, tgt: newTgt }] })),
        ...emptyInputs,
      });
    },
    removeTerm: (index) => set(withWorking(get, (g) => ({ ...g, terms: g.terms.filter((_, i) => i !== index) }))),
    save: () => {
      const { working } = get();
      if (!working) return;
      const glossaries = useGlossaryStore.getState();
      if (working.id !== "") glossaries.updateGlossary(working);
      else glossaries.addGlossary({ ...working, id: newId() });
      set({ working: null, ...emptyInputs });
    },
    cancel: () => set({ working: null, ...emptyInputs }),
    askDeletion: (pendingDeletion) => set({ pendingDeletion }),
    confirmDeletion: () => {
      const { pendingDeletion } = get();
      if (pendingDeletion !== null) useGlossaryStore.getState().removeGlossary(pendingDeletion);
      set({ pendingDeletion: null });
    },
    closeDeletion: () => set({ pendingDeletion: null }),

    async exportGlossary(glossary, form) {
      try {
        const path = await host.saveFile({
          title: t("settings.glossaries.exportTitle"),
          defaultName: `${glossary.name}.${form}`,
          filters: [{ name: form.toUpperCase(), extensions: [form] }],
        });
        if (path === null) return;
        await host.writeTextFile(path, glossaryFileText(form, glossary.terms));
        console.log("File saved to", path);
      } catch (failure) {
        deps.messageBox(t("settings.glossaries.exportFailed", { error: describe(failure) }));
      }
    },

    async importGlossary() {
      let path: string | null;
      let bytes: Uint8Array;
      try {
        path = await host.openFile({
          title: t("settings.glossaries.importTitle"),
          filters: [{ name: t("settings.glossaries.fileFilter"), extensions: ["csv", "json"] }],
        });
        if (path === null) return;
        bytes = await host.readFileBytes(path);
      } catch (failure) {
        console.error("the glossary file could not be read:", failure);
        return;
      }
      const name = fileNameOf(path);
      let terms: GlossaryTerm[];
      try {
        terms = parseGlossaryFile(name, decodeGlossaryFile(bytes));
      } catch (failure) {
        console.error(`the glossary file ${name} could not be parsed:`, failure);
        deps.messageBox(t("settings.glossaries.parseFailed"));
        return;
      }
      useGlossaryStore
        .getState()
        .addGlossary({ id: newId(), name: t("settings.glossaries.importedName", { name }), terms });
    },
  }));
}

function describe(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export type GlossaryPageStore = ReturnType<typeof createGlossaryPageStore>;
