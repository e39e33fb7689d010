import { describe, expect, it } from "vitest";
import type { ModelSettings, OpenAiModel } from "./initialState";
import {
  chooseCurrentModel,
  isModelList,
  looksLikeVisionModel,
  toManagedModels,
  withFirstSeenModels,
} from "./modelList";

const models = (...ids: string[]): OpenAiModel[] => ids.map((id) => ({ id, object: "model" }));

describe("first-seen vision marks", () => {
  it.each([
    ["Llava:13B", true],
    ["minicpm-v", true],
    ["llama3.2-VISION:11b", true],
    ["MiniCPM-o-2.6", true],
    ["qwen2.5", false],
    ["qwen2.5vl", false],
    ["", false],
  ])("%j is a vision model: %s", (id, vision) => {
    expect(looksLikeVisionModel(id)).toBe(vision);
  });

  it("adds entries for new models only, and keeps entries of models no longer offered", () => {
    const before: Record<string, ModelSettings> = {
      "llava:7b": { isVision: false, isHidden: true },
      "gone:1b": { isHidden: true },
    };
    expect(withFirstSeenModels(before, models("llava:7b", "llava:13b", "qwen3:8b"))).toEqual({
      "llava:7b": { isVision: false, isHidden: true },
      "gone:1b": { isHidden: true },
      "llava:13b": { isVision: true, isHidden: false },
      "qwen3:8b": { isVision: false, isHidden: false },
    });
    expect(before).not.toHaveProperty("qwen3:8b");
  });

  it("treats an id named like an object member as any other id", () => {
    expect(withFirstSeenModels({}, models("constructor", "toString"))).toEqual({
      constructor: { isVision: false, isHidden: false },
      toString: { isVision: false, isHidden: false },
    });
  });
});

describe("managed models", () => {
  it("follow the detected order, with both marks no where the map has no entry or member", () => {
    expect(
      toManagedModels(models("b", "a", "c"), { a: { isHidden: true }, c: { isVision: true, isHidden: false } }),
    ).toEqual([
      { id: "b", name: "b", config: { isVision: false, isHidden: false } },
      { id: "a", name: "a", config: { isVision: false, isHidden: true } },
      { id: "c", name: "c", config: { isVision: true, isHidden: false } },
    ]);
  });
});

describe("the current model after a refresh", () => {
  const visible = (...ids: string[]) => toManagedModels(models(...ids), {});

  it.each<[string, string | null, string[], string | null]>([
    ["stays while visible, also when not first", "b", ["a", "b"], "b"],
    ["becomes the first visible one when hidden or gone", "x", ["a", "b"], "a"],
    ["becomes the first visible one when there was none", null, ["a"], "a"],
    ["becomes none when nothing is visible", "a", [], null],
  ])("%s", (_, current, ids, expected) => {
    expect(chooseCurrentModel(current, visible(...ids))).toBe(expected);
  });
});

describe("what counts as a model list", () => {
  it.each<[string, unknown, boolean]>([
    ["an empty list", [], true],
    ["records with text ids", [{ id: "a", object: "model" }, { id: "b" }], true],
    ["a record without an id", [{ object: "model" }], false],
    ["a number id", [{ id: 1 }], false],
    ["null in the list", [null], false],
    ["an object", { data: [] }, false],
    ["null", null, false],
  ])("%s: %s", (_, value, ok) => {
    expect(isModelList(value)).toBe(ok);
  });
});
