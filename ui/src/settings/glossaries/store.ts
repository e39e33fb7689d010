// The glossary manager page's state (working copy, new-term inputs, glossary
// pending deletion) and its file work: export through the save dialog,
// import through the open dialog. One store per shown page.

import { createStore } from "zustand";
import { desktop } from "../../host/desktop";
import { useGlossaryStore } from "../../state";
import type { Glossary, GlossaryTerm } from "../../state/glossaries/initialState";
import { freshClockId } from "../freshId";
import { decodeGlossaryFile, glossaryFileText, parseGlossaryFile, type GlossaryFileForm } from "./glossaryFormats";

export const NEW_GLOSSARY_NAME = "新术语库";
export const IMPORT_PREFIX = "导入-";
export const PARSE_FAILED = "解析失败";
export const EXPORT_FAILED = "导出失败: ";
export const IMPORT_DIALOG_TITLE = "导入术语库";
export const EXPORT_DIALOG_TITLE = "导出术语库";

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

    startNew: () => set({ working: { id: "", name: NEW_GLOSSARY_NAME, terms: [] }, ...emptyInputs }),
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
          title: EXPORT_DIALOG_TITLE,
          defaultName: `${glossary.name}.${form}`,
          filters: [{ name: form.toUpperCase(), extensions: [form] }],
        });
        if (path === null) return;
        await host.writeTextFile(path, glossaryFileText(form, glossary.terms));
        console.log("File saved to", path);
      } catch (failure) {
        deps.messageBox(EXPORT_FAILED + describe(failure));
      }
    },

    async importGlossary() {
      let path: string | null;
      let bytes: Uint8Array;
      try {
        path = await host.openFile({
          title: IMPORT_DIALOG_TITLE,
          filters: [{ name: "术语库 (CSV, JSON)", extensions: ["csv", "json"] }],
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
        deps.messageBox(PARSE_FAILED);
        return;
      }
      useGlossaryStore.getState().addGlossary({ id: newId(), name: IMPORT_PREFIX + name, terms });
    },
  }));
}

function describe(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export type GlossaryPageStore = ReturnType<typeof createGlossaryPageStore>;
