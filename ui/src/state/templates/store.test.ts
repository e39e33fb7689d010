import { describe, expect, it } from "vitest";
import { BUILT_IN_TEMPLATES, GEMMA_TEMPLATE, type PromptTemplate } from "./builtIns";
import { createTemplateStore, useTemplateStore } from "./store";

const mine: PromptTemplate = { id: "custom-1700000000000", name: "简洁", template: "译：{{text}}", isBuiltIn: false };
const ids = () => useTemplateStore.getState().templates.map((t) => t.id);

describe("prompt-templates operations", () => {
  it("appends a user template after the built-ins and stores only it", () => {
    useTemplateStore.getState().addTemplate(mine);
    expect(ids()).toEqual(["HY-MT", "Gemma", mine.id]);
    expect(localStorage.getItem("prompt-templates")).toBe(
      '{"state":{"templates":[{"id":"custom-1700000000000","name":"简洁","template":"译：{{text}}","isBuiltIn":false}],"manualTemplateId":null},"version":0}',
    );
  });

  it("replaces a user template whole and leaves the built-ins as they are", () => {
    const { addTemplate, updateTemplate } = useTemplateStore.getState();
    addTemplate(mine);
    updateTemplate({ ...mine, name: "改名", template: "{{text}}!" });
    updateTemplate({ ...GEMMA_TEMPLATE, template: "hijacked", isBuiltIn: false });
    updateTemplate({ ...mine, id: "custom-unknown" });

    expect(useTemplateStore.getState().templates).toEqual([
      ...BUILT_IN_TEMPLATES,
      { ...mine, name: "改名", template: "{{text}}!" },
    ]);
  });

  it("removes user templates by id, never a built-in, and leaves the manual choice alone", () => {
    const { addTemplate, removeTemplate, setManualTemplateId } = useTemplateStore.getState();
    addTemplate(mine);
    setManualTemplateId(mine.id);
    removeTemplate("HY-MT");
    removeTemplate(mine.id);

    expect(ids()).toEqual(["HY-MT", "Gemma"]);
    expect(useTemplateStore.getState().manualTemplateId).toBe(mine.id);
  });

  it("resolves the manual choice until its template is removed, then by model name", () => {
    const { addTemplate, removeTemplate, setManualTemplateId, resolveActiveTemplate } = useTemplateStore.getState();
    addTemplate(mine);
    setManualTemplateId(mine.id);
    expect(resolveActiveTemplate("translategemma:4b").id).toBe(mine.id);

    removeTemplate(mine.id);
    expect(resolveActiveTemplate("translategemma:4b").id).toBe("Gemma");
  });
});

describe("prompt-templates after a restart", () => {
  it("lists a user template third, after the built-ins, with the manual choice kept", () => {
    useTemplateStore.getState().addTemplate(mine);
    useTemplateStore.getState().setManualTemplateId("Gemma");

    const restarted = createTemplateStore().getState();
    expect(restarted.templates.map((t) => t.id)).toEqual(["HY-MT", "Gemma", mine.id]);
    expect(restarted.manualTemplateId).toBe("Gemma");
  });

  it("drops stored copies of built-in records and takes the built-ins from the program", () => {
    localStorage.setItem(
      "prompt-templates",
      JSON.stringify({
        state: {
          templates: [
            { ...GEMMA_TEMPLATE, template: "stale copy" },
            mine,
            { id: "HY-MT", name: "x", template: "y", isBuiltIn: true },
          ],
          manualTemplateId: null,
        },
        version: 0,
      }),
    );

    expect(createTemplateStore().getState().templates).toEqual([...BUILT_IN_TEMPLATES, mine]);
  });
});
