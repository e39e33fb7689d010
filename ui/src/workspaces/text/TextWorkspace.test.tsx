// The text workspace as the user meets it: detection, the translate button and
// its shortcut, pasted images, the output's actions and the configuration panel.

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore } from "../../state";
import { manualFrames, paintedAtOnce, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { createTextWorkspaceStore } from "./store";
import { TextWorkspace } from "./TextWorkspace";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
let frames: ReturnType<typeof manualFrames>;
let messageBox: ReturnType<typeof vi.fn<(text: string) => void>>;

const PLACEHOLDER = "输入文本，或粘贴图片 (仅支持多模态模型)...";
const input = () => screen.getByPlaceholderText(PLACEHOLDER) as HTMLTextAreaElement;
const source = () => screen.getByLabelText("源语言") as HTMLSelectElement;
const target = () => screen.getByLabelText("目标语言") as HTMLSelectElement;
const translateButton = () => screen.getByTitle("Ctrl + Enter") as HTMLButtonElement;
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function models(list: Array<[string, { isVision?: boolean; isHidden?: boolean }]>, currentModelId: string | null) {
  useModelStore.setState({
    detectedModels: list.map(([id]) => ({ id, object: "model" })),
    modelConfigs: Object.fromEntries(list),
    currentModelId,
  });
}

function show() {
  return render(
    <TextWorkspace store={createTextWorkspaceStore({ frames: frames.clock, messageBox, afterPaint: paintedAtOnce })} />,
  );
}

/** Translates `text` and lets the scripted service answer with `pieces`. */
async function translate(text: string, pieces: string[]) {
  type(text);
  fireEvent.click(translateButton());
  await wait(0);
  for (const piece of pieces) host.emit("ai_response", piece);
  host.emit("ai_done");
  await wait(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  host = scriptHost({
    stream_ai_completion: () => null,
    stop_ai_completion: () => null,
    speech_stop: () => null,
    speech_speak: () => null,
    speech_is_speaking: () => false,
  });
  frames = manualFrames();
  messageBox = vi.fn();
  models([["library/qwen2:latest", {}]], "library/qwen2:latest");
});

afterEach(() => {
  vi.useRealTimers();
});

describe("source-language detection", () => {
  it("asks the host 200 ms after the last change, never for one letter", async () => {
    show();
    type("a");
    await wait(500);
    type("你好");
    await wait(199);
    expect(host.argsOf("detect_lang_command")).toEqual([]);
    await wait(1);
    expect(host.argsOf("detect_lang_command")).toEqual([{ text: "你好" }]);
  });

  it.each([
    ["你好世界", "zh-Hans", "zh-Hans", "en"],
    ["Hello world", "en", "en", "zh-Hans"],
    ["Bonjour", "fr", "fr", "zh-Hans"],
  ])("input %j detected as %j: source %j, target %j", async (text, answer, sourceCode, targetCode) => {
    host.answer({ detect_lang_command: () => answer });
    show();
    if (answer === "en") fireEvent.change(target(), { target: { value: "en" } });
    type(text);
    await wait(200);
    expect([source().value, target().value]).toEqual([sourceCode, targetCode]);
    expect(source().className).toContain("text-primary");
  });

  it("keeps a detected source while the user goes on typing, and resets it when the input is emptied", async () => {
    host.answer({ detect_lang_command: () => "en" });
    show();
    type("Hello");
    await wait(200);
    type("完全不同的中文");
    await wait(1000);
    expect(source().value).toBe("en");
    expect(host.argsOf("detect_lang_command")).toHaveLength(1);
    type("");
    await wait(200);
    expect(source().value).toBe("auto");
  });

  it("logs a failed detection and changes nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    host.answer({ detect_lang_command: () => Promise.reject("detector unavailable") });
    show();
    type("Hello");
    await wait(200);
    expect(source().value).toBe("auto");
    expect(error).toHaveBeenCalledWith("Lang detect error:", "detector unavailable");
  });

  it("swaps only a known source with the target", async () => {
    show();
    expect((screen.getByLabelText("交换语言") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(source(), { target: { value: "ja" } });
    fireEvent.click(screen.getByLabelText("交换语言"));
    expect([source().value, target().value]).toEqual(["zh-Hans", "ja"]);
  });
});

describe("the translate button", () => {
  it("is disabled for white space, enabled while translating, and reads 停止 then", async () => {
    show();
    type(" \u3000 ");
    expect(translateButton().disabled).toBe(true);
    type("Hello");
    fireEvent.click(translateButton());
    await wait(0);
    expect(translateButton().disabled).toBe(false);
    expect(translateButton().textContent).toBe("停止");
    fireEvent.click(translateButton());
    expect(translateButton().textContent).toBe("翻译");
    expect(host.log).toContain("invoke stop_ai_completion");
  });

  it.each([
    ["Ctrl+Enter", { ctrlKey: true }, true],
    ["Meta+Enter", { metaKey: true }, true],
    ["plain Enter", {}, false],
  ])("%s in the text area starts a translation: %s", async (_, modifiers, starts) => {
    show();
    type("Hello");
    const keyDown = fireEvent.keyDown(input(), { key: "Enter", ...modifiers });
    await wait(0);
    expect(host.argsOf("stream_ai_completion")).toHaveLength(starts ? 1 : 0);
    expect(keyDown).toBe(!starts);
  });

  it("keeps translating when the view goes away, and shows the whole answer when it is drawn again", async () => {
    const store = createTextWorkspaceStore({ frames: frames.clock, messageBox, afterPaint: paintedAtOnce });
    const first = render(<TextWorkspace store={store} />);
    type("Hello");
    fireEvent.click(translateButton());
    await wait(0);
    first.unmount();
    host.emit("ai_response", "Bonjour");
    host.emit("ai_done");
    await wait(0);
    expect(host.log).not.toContain("invoke stop_ai_completion");
    render(<TextWorkspace store={store} />);
    expect(input().value).toBe("Hello");
    expect(screen.getByText("Bonjour")).toBeTruthy();
  });
});

describe("keyboard and screen readers", () => {
  const stops = () => host.log.filter((line) => line === "invoke stop_ai_completion").length;
  const announced = () => document.querySelector("[aria-live='polite']")?.textContent;
  const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });

  it("names the translate button by what it does, its shortcut in its description", async () => {
    show();
    type("Hello");
    const button = screen.getByRole("button", { name: "翻译" });
    expect(button.getAttribute("aria-keyshortcuts")).toBe("Control+Enter");
    expect(document.getElementById(button.getAttribute("aria-describedby") ?? "")?.textContent).toContain(
      "Ctrl + Enter",
    );
    fireEvent.keyDown(input(), { key: "Enter", ctrlKey: true });
    await wait(0);
    expect(screen.getByRole("button", { name: "停止" })).toBe(button);
  });

  it("stops a running translation on Escape, keeps what arrived, and announces start and end only", async () => {
    show();
    type("Hello");
    escape();
    expect(stops()).toBe(0);
    fireEvent.click(translateButton());
    await wait(0);
    expect(announced()).toBe("正在翻译");
    host.emit("ai_response", "Bonjour");
    act(() => frames.step());
    // The answer streams into a pane that is no live region: only the announcement speaks.
    const pane = screen.getByRole("region", { name: "译文" });
    expect(pane.closest("[aria-live]")).toBeNull();
    expect(pane.querySelector("[aria-live]:not([aria-live='off'])")).toBeNull();
    expect(announced()).toBe("正在翻译");

    escape();
    expect(stops()).toBe(1);
    expect(translateButton().textContent).toBe("翻译");
    expect(screen.getByText("Bonjour")).toBeTruthy();
    expect(announced()).toBe("翻译完成");
    escape();
    expect(stops()).toBe(1);
  });

  it("lets Escape close an open dialog first, the translation going on, and gives the focus back", async () => {
    show();
    type("Hello");
    fireEvent.click(translateButton());
    await wait(0);
    const history = screen.getByRole("button", { name: "历史" });
    history.focus();
    fireEvent.click(history);
    expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true);

    escape();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(history);
    expect([stops(), translateButton().textContent]).toEqual([0, "停止"]);
    escape();
    expect([stops(), translateButton().textContent]).toEqual([1, "翻译"]);
  });
});

describe("the output pane", () => {
  it("waits with its placeholder, then shows the answer in the target's language and direction", async () => {
    show();
    expect(screen.getByText("等待翻译...")).toBeTruthy();
    fireEvent.change(target(), { target: { value: "he" } });
    type("Hello");
    fireEvent.click(translateButton());
    await wait(0);
    host.emit("ai_response", "שלום");
    act(() => frames.step());
    const answer = screen.getByText("שלום").closest("[lang]");
    expect([answer?.getAttribute("lang"), answer?.getAttribute("dir")]).toEqual(["he", "rtl"]);
    expect(screen.queryByText("等待翻译...")).toBeNull();
  });

  it("copies the unformatted answer and confirms for 2 seconds", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    show();
    await translate("Hello", ["第一行\n", "第二行"]);
    fireEvent.click(screen.getByTitle("复制"));
    await wait(0);
    expect(writeText).toHaveBeenCalledWith("第一行\n第二行");
    expect(screen.getByTitle("已复制")).toBeTruthy();
    await wait(1999);
    expect(screen.queryByTitle("已复制")).not.toBeNull();
    await wait(1);
    expect(screen.getByTitle("复制")).toBeTruthy();
    vi.unstubAllGlobals();
  });

  it("reads the answer aloud in the target language, and stops when pressed while speaking", async () => {
    show();
    fireEvent.change(target(), { target: { value: "en" } });
    await translate("你好", ["Hello"]);
    fireEvent.click(screen.getByTitle("朗读"));
    await wait(0);
    expect(host.argsOf("speech_speak")).toEqual([{ text: "Hello", lang: "en-US" }]);
    host.answer({ speech_is_speaking: () => true });
    fireEvent.click(screen.getByTitle("朗读"));
    await wait(0);
    expect(host.argsOf("speech_speak")).toHaveLength(1);
    expect(host.log.at(-1)).toBe("invoke speech_stop");
  });

  it("opens the comparison reader only with input and output, on both texts", async () => {
    show();
    expect((screen.getByTitle("对照阅读") as HTMLButtonElement).disabled).toBe(true);
    await translate("一\n二", ["One\nTwo"]);
    fireEvent.click(screen.getByTitle("对照阅读"));
    const reader = screen.getByRole("dialog");
    expect(within(reader).getByText("One")).toBeTruthy();
    expect(within(reader).getByText("二")).toBeTruthy();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("clears the output and any reading aloud", async () => {
    show();
    await translate("Hello", ["你好"]);
    fireEvent.click(screen.getByTitle("清空"));
    expect(screen.getByText("等待翻译...")).toBeTruthy();
    expect(host.log.at(-1)).toBe("invoke speech_stop");
  });
});
