// The toolbar: the model label and the configuration panel's four sections.

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useGlossaryStore, useModelStore, useSettingsStore, useTemplateStore } from "../../state";
import { manualFrames, paintedAtOnce, scriptHost } from "../../testing/scriptedHost";
import { createTextWorkspaceStore } from "./store";
import { TextWorkspace } from "./TextWorkspace";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

function models(list: Array<[string, { isVision?: boolean; isHidden?: boolean }]>, currentModelId: string | null) {
  useModelStore.setState({
    detectedModels: list.map(([id]) => ({ id, object: "model" })),
    modelConfigs: Object.fromEntries(list),
    currentModelId,
  });
}

/** The drop-down under a section heading of the configuration panel. */
function section(heading: string) {
  const legend = screen.getByText(heading);
  return legend.closest("fieldset") as HTMLElement;
}
const optionTexts = (select: HTMLElement) =>
  [...select.querySelectorAll("option")].map((o) => (o.disabled ? `[${o.textContent}]` : o.textContent));

beforeEach(() => {
  scriptHost({});
  render(
    <TextWorkspace store={createTextWorkspaceStore({ frames: manualFrames().clock, afterPaint: paintedAtOnce })} />,
  );
});

describe("the model label", () => {
  it.each<[string, Array<[string, { isHidden?: boolean }]>, string | null, string]>([
    ["a visible current model", [["library/qwen2:latest", {}]], "library/qwen2:latest", "qwen2"],
    ["no current model", [["qwen2", {}]], null, "请先载入模型"],
    ["a hidden current model", [["qwen2", { isHidden: true }]], "qwen2", "请先载入模型"],
    ["a current model no longer detected", [], "gone:7b", "请先载入模型"],
  ])("with %s reads %j", (_, list, current, label) => {
    act(() => models(list, current));
    expect(screen.getByText(label).className).toContain("uppercase");
  });
});

describe("the configuration panel", () => {
  beforeEach(() => {
    fireEvent.click(screen.getByRole("button", { name: "配置" }));
  });

  it("opens and closes with its button only", () => {
    fireEvent.click(section("专业术语库"));
    expect(screen.queryByText("运行模型 (Ollama)")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "配置" }));
    expect(screen.queryByText("运行模型 (Ollama)")).toBeNull();
  });

  it("lists the visible models, vision ones marked, and makes the chosen one current", () => {
    act(() =>
      models(
        [
          ["qwen2", {}],
          ["llava:13b", { isVision: true }],
          ["secret", { isHidden: true }],
        ],
        "qwen2",
      ),
    );
    const select = within(section("运行模型 (Ollama)")).getByRole("combobox");
    expect(optionTexts(select)).toEqual(["qwen2 ", "llava:13b (多模态)"]);
    fireEvent.change(select, { target: { value: "llava:13b" } });
    expect(useModelStore.getState().currentModelId).toBe("llava:13b");
  });

  it("offers a single disabled entry without visible models", () => {
    act(() => models([["secret", { isHidden: true }]], null));
    expect(optionTexts(within(section("运行模型 (Ollama)")).getByRole("combobox"))).toEqual(["[无可见模型]"]);
  });

  it("names the automatic template choice after the model's template, and sets or clears the manual choice", () => {
    act(() => models([["translategemma:4b", {}]], "translategemma:4b"));
    const select = within(section("翻译提示词模版")).getByRole("combobox") as HTMLSelectElement;
    expect(optionTexts(select)).toEqual([
      "智能匹配 (TranslateGemma 官方模版)",
      "[──────────]",
      "HY-MT 官方模版",
      "TranslateGemma 官方模版",
    ]);
    fireEvent.change(select, { target: { value: "HY-MT" } });
    expect(useTemplateStore.getState().manualTemplateId).toBe("HY-MT");
    expect(select.options[0]?.textContent).toBe("智能匹配 (HY-MT 官方模版)");
    fireEvent.change(select, { target: { value: "" } });
    expect(useTemplateStore.getState().manualTemplateId).toBeNull();
  });

  it("lists the glossaries with their term counts and sets the active one", () => {
    act(() =>
      useGlossaryStore.setState({
        glossaries: [
          {
            id: "1",
            name: "医学",
            terms: [
              { src: "a", tgt: "b" },
              { src: "c", tgt: "d" },
            ],
          },
          { id: "2", name: "空", terms: [] },
        ],
        activeGlossaryId: "2",
      }),
    );
    const select = within(section("专业术语库")).getByRole("combobox") as HTMLSelectElement;
    expect(optionTexts(select)).toEqual(["不使用术语库", "[──────────]", "医学 (2 词)", "空 (0 词)"]);
    expect(select.value).toBe("2");
    fireEvent.change(select, { target: { value: "" } });
    expect(useGlossaryStore.getState().activeGlossaryId).toBeNull();
  });

  it("sets the temperature and keeps top_p", () => {
    act(() => useSettingsStore.setState({ temperature: 0.7, top_p: 0.5 }));
    fireEvent.change(screen.getByLabelText("Temperature"), { target: { value: "0.2" } });
    expect(useSettingsStore.getState()).toMatchObject({ temperature: 0.2, top_p: 0.5 });
    expect(screen.getByText("Temperature: 0.2")).toBeTruthy();
  });
});
