// The history dialog as the user meets it in the text workspace: the kept
// records, opening one into the panes (asking before unsaved input is
// replaced, never during a translation), copying, deleting and clearing.

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore, useSettingsStore } from "../../state";
import type { HistoryRecord } from "../../state/settings/initialState";
import { manualFrames, paintedAtOnce, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { opensOverUnsavedInput } from "./history";
import { createTextWorkspaceStore } from "./store";
import { TextWorkspace } from "./TextWorkspace";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const RECORDS: HistoryRecord[] = [
  { id: "3", src: "第三段原文", tgt: "Third translation", time: 3 },
  { id: "2", src: "第二段原文", tgt: "Second translation", time: 2 },
  { id: "1", src: "第一段原文", tgt: "First translation", time: 1 },
];

let host: ScriptedHost;
const input = () => screen.getByPlaceholderText("输入文本，或粘贴图片 (仅支持多模态模型)...") as HTMLTextAreaElement;
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const dialog = () => screen.getByRole("dialog", { name: "翻译历史" });
const record = (id: string) => dialog().querySelector(`[data-history-record="${id}"]`) as HTMLElement;
const inRecord = (id: string, button: string) => within(record(id)).getByRole("button", { name: button });
const shownSources = () => [...dialog().querySelectorAll("[data-part=src]")].map((p) => p.textContent);

function openHistory() {
  fireEvent.click(screen.getByRole("button", { name: "历史" }));
}

beforeEach(() => {
  vi.useFakeTimers();
  host = scriptHost({ stream_ai_completion: () => null, stop_ai_completion: () => null, speech_stop: () => null });
  useModelStore.setState({
    detectedModels: [{ id: "qwen2", object: "model" }],
    modelConfigs: { qwen2: {} },
    currentModelId: "qwen2",
  });
  useSettingsStore.setState({ history: RECORDS });
  render(
    <TextWorkspace store={createTextWorkspaceStore({ frames: manualFrames().clock, afterPaint: paintedAtOnce })} />,
  );
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the history dialog", () => {
  it("lists the records newest first and closes with its button and with Escape", () => {
    openHistory();
    expect(shownSources()).toEqual(["第三段原文", "第二段原文", "第一段原文"]);
    fireEvent.click(within(dialog()).getByRole("button", { name: "关闭历史" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    openHistory();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens a record: its source into the input, its translation into the output", () => {
    openHistory();
    fireEvent.click(inRecord("2", "打开"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(input().value).toBe("第二段原文");
    expect(screen.getByText("Second translation")).toBeTruthy();
  });

  it("asks before unsaved input is replaced, and keeps it when the user goes back", () => {
    type("还没翻译的文字");
    openHistory();
    fireEvent.click(inRecord("1", "打开"));
    expect(screen.getByRole("dialog", { name: "替换当前输入" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(input().value).toBe("还没翻译的文字");
    expect(screen.getByRole("dialog", { name: "翻译历史" })).toBeTruthy();

    fireEvent.click(inRecord("1", "打开"));
    fireEvent.click(screen.getByRole("button", { name: "替换" }));
    expect(input().value).toBe("第一段原文");
    expect(screen.getByText("First translation")).toBeTruthy();
  });

  it("cannot open a record while a translation runs, so no answer lands over it", async () => {
    type("Hello");
    fireEvent.click(screen.getByTitle("Ctrl + Enter"));
    await wait(0);
    expect(host.argsOf("stream_ai_completion")).toHaveLength(1);
    openHistory();
    expect((inRecord("3", "打开") as HTMLButtonElement).disabled).toBe(true);
  });

  it("copies a record's translation and confirms for 2 seconds", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    openHistory();
    fireEvent.click(inRecord("3", "复制"));
    await wait(0);
    expect(writeText).toHaveBeenCalledExactlyOnceWith("Third translation");
    expect(inRecord("3", "已复制")).toBeTruthy();
    expect(inRecord("2", "复制")).toBeTruthy();
    await wait(2000);
    expect(inRecord("3", "复制")).toBeTruthy();
  });

  it("deletes one record, and clears all only after the user confirms", () => {
    openHistory();
    fireEvent.click(inRecord("2", "删除"));
    expect(shownSources()).toEqual(["第三段原文", "第一段原文"]);
    expect(localStorage.getItem("app-config")).not.toContain("第二段原文");

    fireEvent.click(screen.getByRole("button", { name: "清空全部" }));
    expect(screen.getByText("将删除全部 2 条历史记录，此操作无法撤销。")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(useSettingsStore.getState().history).toHaveLength(2);

    fireEvent.click(screen.getByRole("button", { name: "清空全部" }));
    fireEvent.click(within(screen.getByRole("dialog", { name: "清空翻译历史" })).getByRole("button", { name: "清空" }));
    expect(useSettingsStore.getState().history).toEqual([]);
    expect(screen.getByText("暂无历史记录")).toBeTruthy();
    expect((screen.getByRole("button", { name: "清空全部" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("says when the history is off", () => {
    act(() => useSettingsStore.getState().setKeepHistory(false));
    openHistory();
    expect(within(dialog()).getByText(/已关闭翻译历史/)).toBeTruthy();
    expect(screen.getByText("暂无历史记录")).toBeTruthy();
  });
});

describe("when opening a record asks first", () => {
  it.each<[string, string, boolean]>([
    ["empty input", "", false],
    ["blank input", "  \n", false],
    ["the record's own source", "第一段原文", false],
    ["another record's source, kept in the history", "第三段原文", false],
    ["text kept nowhere", "新的文字", true],
  ])("%s: asks = %s", (_, current, asks) => {
    expect(opensOverUnsavedInput(current, RECORDS, { src: "第一段原文" })).toBe(asks);
  });
});
