// The input pane: pasted images and the vision-model rule, the clear button,
// the counter and the writing direction.

import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore } from "../../state";
import { settle } from "../../testing/promises";
import { manualFrames, paintedAtOnce, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { noVisionModel } from "./actions";
import { createTextWorkspaceStore } from "./store";
import { TextWorkspace } from "./TextWorkspace";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
let messageBox: ReturnType<typeof vi.fn<(text: string) => void>>;
const input = () => screen.getByPlaceholderText("输入文本，或粘贴图片 (仅支持多模态模型)...") as HTMLTextAreaElement;
const png = () => new File([new Uint8Array([137, 80, 78, 71])], "p.png", { type: "image/png" });

/** The paste event's clipboard data as WebKitGTK or another engine hands it over. */
function clipboardData(entries: { image?: File | null; text?: string }) {
  const items =
    entries.image === undefined ? [] : [{ kind: "file", type: "image/png", getAsFile: () => entries.image }];
  return {
    items,
    types: entries.text === undefined ? [] : ["text/plain"],
    getData: (type: string) => (type === "text/plain" ? (entries.text ?? "") : ""),
  };
}

function models(list: Array<[string, { isVision?: boolean; isHidden?: boolean }]>, currentModelId: string | null) {
  useModelStore.setState({
    detectedModels: list.map(([id]) => ({ id, object: "model" })),
    modelConfigs: Object.fromEntries(list),
    currentModelId,
  });
}

async function paste(data: ReturnType<typeof clipboardData>) {
  const notPrevented = fireEvent.paste(input(), { clipboardData: data });
  await act(settle);
  return notPrevented;
}

beforeEach(() => {
  host = scriptHost({ stream_ai_completion: () => null, stop_ai_completion: () => null });
  messageBox = vi.fn();
  render(
    <TextWorkspace
      store={createTextWorkspaceStore({ frames: manualFrames().clock, messageBox, afterPaint: paintedAtOnce })}
    />,
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("pasting an image", () => {
  it.each<[string, Array<[string, { isVision?: boolean; isHidden?: boolean }]>]>([
    ["no model at all", []],
    ["only text models", [["qwen2", {}]]],
    [
      "only a hidden vision model",
      [
        ["qwen2", {}],
        ["llava", { isVision: true, isHidden: true }],
      ],
    ],
  ])("with %s shows the message box and attaches nothing", async (_, list) => {
    act(() => models(list, list[0]?.[0] ?? null));
    expect(await paste(clipboardData({ image: png() }))).toBe(false);
    expect(messageBox).toHaveBeenCalledWith(noVisionModel());
    expect(screen.queryByAltText("粘贴的图片")).toBeNull();
  });

  it("makes the first visible vision model current, also over another vision model, and attaches the image", async () => {
    act(() =>
      models(
        [
          ["qwen2", {}],
          ["hidden-llava", { isVision: true, isHidden: true }],
          ["llava", { isVision: true }],
          ["minicpm-v", { isVision: true }],
        ],
        "minicpm-v",
      ),
    );
    await paste(clipboardData({ image: png(), text: "ignored" }));
    expect(useModelStore.getState().currentModelId).toBe("llava");
    expect(input().value).toBe("");
    expect((await screen.findByAltText("粘贴的图片")).getAttribute("src")).toBe("data:image/png;base64,iVBORw==");
    expect((screen.getByTitle("Ctrl + Enter") as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByLabelText("移除图片"));
    expect(screen.queryByAltText("粘贴的图片")).toBeNull();
  });

  it("reads the clipboard itself when the paste event carries neither image nor text", async () => {
    act(() => models([["llava", { isVision: true }]], "llava"));
    const read = vi.fn(() =>
      Promise.resolve([{ types: ["text/html", "image/png"], getType: () => Promise.resolve(png()) }]),
    );
    vi.stubGlobal("navigator", { ...navigator, clipboard: { read } });
    expect(await paste(clipboardData({}))).toBe(false);
    expect(read).toHaveBeenCalledTimes(1);
    expect(await screen.findByAltText("粘贴的图片")).toBeTruthy();
  });

  it("lets text paste normally, without reading the clipboard", async () => {
    const read = vi.fn();
    vi.stubGlobal("navigator", { ...navigator, clipboard: { read } });
    expect(await paste(clipboardData({ text: "plain" }))).toBe(true);
    expect(read).not.toHaveBeenCalled();
  });

  it("attaches nothing when the image item yields no file", async () => {
    act(() => models([["llava", { isVision: true }]], "llava"));
    expect(await paste(clipboardData({ image: null }))).toBe(false);
    expect(screen.queryByAltText("粘贴的图片")).toBeNull();
  });
});

describe("the text area", () => {
  it("counts UTF-16 code units and clears only the input, focusing it again", () => {
    fireEvent.change(input(), { target: { value: "A😀" } });
    expect(screen.getByText("3 字符")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("清空输入"));
    expect(input().value).toBe("");
    expect(document.activeElement).toBe(input());
    expect(screen.queryByLabelText("清空输入")).toBeNull();
    expect(host.log).toEqual([]);
  });

  it.each([
    ["auto", "مرحبا بالعالم", "rtl"],
    ["auto", "Hello", "ltr"],
    ["ur", "Hello", "rtl"],
  ])("with source %j and input %j runs %s", (sourceCode, text, dir) => {
    fireEvent.change(screen.getByLabelText("源语言"), { target: { value: sourceCode } });
    fireEvent.change(input(), { target: { value: text } });
    expect(input().getAttribute("dir")).toBe(dir);
  });

  it("has the keyboard focus when the view starts", () => {
    expect(document.activeElement).toBe(input());
  });
});
