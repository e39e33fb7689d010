import { describe, expect, it } from "vitest";
import { BUILT_IN_TEMPLATES, type PromptTemplate } from "./builtIns";
import { resolveActiveTemplate } from "./resolveActiveTemplate";

const userTemplate: PromptTemplate = {
  id: "custom-1700000000000",
  name: "简洁",
  template: "{{text}}",
  isBuiltIn: false,
};
const templates = [...BUILT_IN_TEMPLATES, userTemplate];

describe("without a manual choice", () => {
  it.each([
    ["hy-mt1.5-7b", "HY-MT"],
    ["HY-MT1.5-1.8B:Q4", "HY-MT"],
    ["translategemma:4b", "Gemma"],
    ["Gemma3:12B", "Gemma"],
    ["gemma-hy-mt-merge", "HY-MT"],
    ["qwen3:8b", "HY-MT"],
    ["", "HY-MT"],
  ])("the model %j gets %s", (model, id) => {
    expect(resolveActiveTemplate(templates, null, model)?.id).toBe(id);
  });
});

describe("with a manual choice", () => {
  it.each([
    ["a user template", userTemplate.id, "translategemma:4b", userTemplate.id],
    ["a built-in", "Gemma", "hy-mt1.5-7b", "Gemma"],
    ["a removed template, so the model decides", "custom-gone", "translategemma:4b", "Gemma"],
    ["the empty id, so the model decides", "", "translategemma:4b", "Gemma"],
  ])("of %s", (_, manual, model, id) => {
    expect(resolveActiveTemplate(templates, manual, model)?.id).toBe(id);
  });
});

describe("a list without the templates the rules name", () => {
  it.each(["gemma", "hy-mt", "qwen3:8b"])("the model %j gets the first template", (model) => {
    expect(resolveActiveTemplate([userTemplate], null, model)).toBe(userTemplate);
  });
});
