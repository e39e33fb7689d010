// The document workspace as the user meets it: dropped files, the buttons'
// states, the cards and their marks, one card redrawn per streamed piece,
// the comparison reader and leaving the view.

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { showInLanguage } from "../../i18n";
import { useModelStore, useSettingsStore } from "../../state";
import { settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { DocumentWorkspace } from "./DocumentWorkspace";
import { createDocumentWorkspaceStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

// Counts how often each translation text is drawn.
const drawn = vi.hoisted(() => new Map<string, number>());
vi.mock("../markdown/MarkdownView", () => ({
  MarkdownView: ({ text }: { text: string }) => {
    drawn.set(text, (drawn.get(text) ?? 0) + 1);
    return <div className="markdown-body">{text}</div>;
  },
}));

let host: ScriptedHost;
let frames: ReturnType<typeof manualFrames>;
let clock = 0;

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const paragraph = (n: number) => `Paragraph ${n}.${" word".repeat(120)}`;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const cards = () => [...document.querySelectorAll<HTMLElement>("article[data-block-id]")];
const flush = () => act(() => settle());

function show() {
  return render(
    <DocumentWorkspace
      store={createDocumentWorkspaceStore({
        frames: frames.clock,
        now: () => clock,
        messageBox: () => {},
        makeId: (() => {
          let n = 0;
          return () => `b${++n}`;
        })(),
      })}
    />,
  );
}

/** Drops files on the window, as the host reports them. */
async function drop(...paths: string[]) {
  await act(async () => {
    host.emit("files_dropped", { paths });
    // The text is read in one task and cut into blocks in the next.
    await settle();
    await settle();
  });
}

beforeEach(() => {
  drawn.clear();
  host = scriptHost({
    stream_ai_completion: () => null,
    stop_ai_completion: () => null,
    detect_lang_command: () => "en",
    read_document_text: ({ path } = {}) => {
      if (path === "/docs/a.txt") return [paragraph(1), paragraph(2), paragraph(3)].join("\n\n");
      if (path === "/docs/long.txt") return Array.from({ length: 100 }, (_, i) => paragraph(i + 1)).join("\n\n");
      return `Intro text.\n[IMAGE_PAGE:${PNG}]\nOutro text.`;
    },
  });
  frames = manualFrames();
  clock = 0;
  useModelStore.setState({ detectedModels: [{ id: "m1", object: "model" }], currentModelId: "m1" });
  // jsdom lays nothing out and has no element scrolling.
  Element.prototype.scrollTo = vi.fn();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});

describe("the document workspace", () => {
  it("starts empty with the drop placeholder and every action but import disabled", () => {
    show();
    expect(screen.getByText("拖入文件开始翻译")).toBeTruthy();
    expect(button("导入文档").disabled).toBe(false);
    for (const name of ["翻译", "导出", "对照阅读"]) expect(button(name).disabled).toBe(true);
  });

  it("loads the first of several dropped files and shows its blocks, the detected source and the file name", async () => {
    show();
    await drop("/docs/a.txt", "/docs/b.pdf");
    expect(host.argsOf("read_document_text")).toEqual([{ path: "/docs/a.txt", furniture: true }]);
    expect(cards().map((card) => within(card).getByText(/^Paragraph/).textContent)).toEqual([
      paragraph(1),
      paragraph(2),
      paragraph(3),
    ]);
    expect(cards().map((card) => card.querySelector(".tabular-nums")?.textContent)).toEqual(["1", "2", "3"]);
    expect(button("a.txt")).toBeTruthy();
    expect((screen.getByLabelText("源语言") as HTMLSelectElement).value).toBe("en");
    expect(button("翻译").disabled).toBe(false);
  });

  it("mounts only the first cards of a long document, in order", async () => {
    show();
    await drop("/docs/long.txt");
    // jsdom's list has no height: what the overscan below its top reaches is mounted, from the first block on.
    const numbers = cards().map((card) => card.querySelector(".tabular-nums")?.textContent);
    expect(numbers.length).toBeGreaterThan(0);
    expect(numbers.length).toBeLessThan(10);
    expect(numbers).toEqual(numbers.map((_, i) => String(i + 1)));
  });

  it("redraws only the streaming block's card for each piece", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    await act(async () => {
      host.emit("ai_response", "第一段");
      host.emit("ai_done");
      await settle();
    });
    const firstDrawn = drawn.get("第一段");
    expect(screen.getByText("正在思考...")).toBeTruthy();

    let text = "";
    for (const piece of ["第", "二", "段"]) {
      text += piece;
      host.emit("ai_response", piece);
      act(() => frames.step());
      expect(drawn.get(text)).toBe(1);
    }
    expect(drawn.get("第一段")).toBe(firstDrawn);
    expect(cards()[1]?.className).toContain("bg-primary/5");
  });

  it("shows the run's state: stop button, export disabled, marks, and re-translation only when idle", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    expect(button("停止").className).toContain("btn-error");
    expect(button("导出").disabled).toBe(true);
    await act(async () => {
      host.emit("ai_response", "一");
      host.emit("ai_done");
      await settle();
    });
    expect(screen.queryByTitle("重新翻译此段")).toBeNull();
    await act(async () => {
      host.emit("ai_error", "API Error: 500");
      await settle();
    });

    const [first, second, third] = cards();
    expect(first?.dataset.status).toBe("done");
    expect(within(second!).getByText("!").className).toContain("text-error");
    expect(third?.dataset.status).toBe("pending");
    expect(button("继续").disabled).toBe(false);
    expect(button("继续").title).toBe("从第 2 段继续");
    expect(button("导出").disabled).toBe(false);
    expect(screen.getAllByTitle("重新翻译此段")).toHaveLength(2);

    // While a re-translation streams, neither a run nor another re-translation can start.
    fireEvent.click(within(second!).getByTitle("重新翻译此段"));
    await flush();
    expect(button("继续").disabled).toBe(true);
    expect((within(first!).getByTitle("重新翻译此段") as HTMLButtonElement).disabled).toBe(true);
  });

  it("stops a run on Escape once no dialog takes the key, and announces start and end", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    expect(document.querySelector("[aria-live='polite']")?.textContent).toBe("正在翻译文档");
    fireEvent.click(button("对照阅读"));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(host.log).not.toContain("invoke stop_ai_completion");
    expect(button("停止")).toBeTruthy();

    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await flush();
    expect(host.log).toContain("invoke stop_ai_completion");
    expect(screen.queryByRole("button", { name: "停止" })).toBeNull();
    expect(document.querySelector("[aria-live='polite']")?.textContent).toBe("文档翻译已结束");
  });

  it("counts the blocks in the header, and during a run shows its pace and time left once enough is known", async () => {
    show();
    await drop("/docs/a.txt");
    const header = () => document.querySelector("[data-run-status]")?.textContent;
    expect(header()).toBe("已完成 0失败 0缺术语 0剩余 3");
    fireEvent.click(button("翻译"));
    await flush();
    const answer = async (at: number) => {
      clock = at;
      await act(async () => {
        host.emit("ai_response", "译文");
        host.emit("ai_done");
        await settle();
      });
    };
    await answer(30_000);
    expect(header()).toBe("已完成 1失败 0缺术语 0剩余 2");
    // Two blocks of 122 words in 90 s (163 a minute); 122 words left need 45 s.
    await answer(90_000);
    expect(header()).toBe("已完成 2失败 0缺术语 0剩余 1速度 163 词/分钟预计还需 不到 1 分钟");
    expect(document.querySelector("[data-pace]")?.getAttribute("title")).toBe("按原文计：中文、日文每个字算一个词");
    await answer(100_000);
    expect(header()).toBe("已完成 3失败 0缺术语 0剩余 0");
  });

  it("opens the comparison reader with a page image shown as a picture", async () => {
    show();
    await drop("/docs/scan.pdf");
    expect(cards().map((card) => card.dataset.status)).toEqual(["pending", "pending", "pending"]);
    expect(within(cards()[1]!).getByAltText("Source").getAttribute("src")).toBe(PNG);
    fireEvent.click(button("对照阅读"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Intro text.")).toBeTruthy();
    expect(within(dialog).getByAltText("Source").getAttribute("src")).toBe(PNG);
    expect(within(dialog).queryByText(PNG)).toBeNull();
  });

  it("stops listening for dropped files when it goes away, and the run goes on into the store", async () => {
    const view = show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    view.unmount();
    await settle();
    expect(host.listeners("files_dropped")).toBe(0);
    expect(host.log).not.toContain("invoke stop_ai_completion");
    host.emit("ai_response", "第一段");
    host.emit("ai_done");
    await settle();
    expect(host.argsOf("stream_ai_completion")).toHaveLength(2);
  });

  it("asks before clearing, naming the translated blocks, and restores the cleared document from the empty view", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    await act(async () => {
      host.emit("ai_response", "第一段");
      host.emit("ai_done");
      await settle();
    });
    fireEvent.click(button("清空"));
    const question = screen.getByRole("dialog");
    expect(question.textContent).toContain("将清空“a.txt”及其 1 段译文（共 3 段）");
    fireEvent.click(within(question).getByRole("button", { name: "清空" }));
    expect(cards()).toHaveLength(0);
    expect(screen.getByRole("status").textContent).toContain("已清空“a.txt”（1/3 段已译）");
    fireEvent.click(button("恢复"));
    expect(cards().map((card) => card.dataset.status)).toEqual(["done", "translating", "pending"]);
    expect(button("a.txt")).toBeTruthy();
  });

  it("offers the export formats in a menu, Markdown first, and asks how to export a document with blocks missing", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("导出"));
    const menu = screen.getByRole("menu");
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual(["译文 Markdown (.md)", "译文 Word (.docx)", "双语对照 Word (.docx)", "双语对照 Markdown (.md)"]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(button("导出"));
    fireEvent.click(document.querySelector("[data-menu-backdrop]")!);
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(button("导出"));
    fireEvent.click(screen.getByRole("menuitem", { name: "双语对照 Word (.docx)" }));
    await flush();
    expect(screen.queryByRole("menu")).toBeNull();
    const question = screen.getByRole("dialog");
    expect(question.textContent).toContain("共 3 段中有 3 段没有译文");
    for (const name of ["只导出已译部分", "标记缺失段落"])
      expect(within(question).getByRole("button", { name })).toBeTruthy();
    fireEvent.click(within(question).getByRole("button", { name: "返回" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(host.argsOf("dialog_save_file")).toEqual([]);
  });

  it("offers the document's own labels in its configuration menu", () => {
    show();
    fireEvent.click(button("配置"));
    const options = [...document.querySelectorAll("option")].map((option) => option.textContent);
    expect(options).toContain("m1");
    expect(options.some((label) => label?.startsWith("智能推荐 ("))).toBe(true);
    expect(screen.getByPlaceholderText("例如：这是一份医疗合同，请确保术语专业...")).toBeTruthy();
    for (const heading of ["运行模型 (Ollama)", "文档背景", "提示词模版", "术语库", "某段失败时"])
      expect(screen.getByText(heading)).toBeTruthy();
  });

  it("shows a failed block's reason in words, with retry and skip, and a resume passes over a skipped block", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    await act(async () => {
      host.emit("ai_error", "error sending request for url (http://localhost:11434/v1/chat/completions)");
      await settle();
    });
    const [first] = cards();
    expect(first?.dataset.status).toBe("error");
    expect(within(first!).getByText(/^这一段没有译好：/u).textContent).toContain("没有应答（连接不上）");
    expect(cards()[1]?.dataset.status).toBe("pending");

    fireEvent.click(within(first!).getByRole("button", { name: "跳过" }));
    expect(cards()[0]?.dataset.status).toBe("skipped");
    expect(within(cards()[0]!).queryByText(/没有译好/u)).toBeNull();

    fireEvent.click(button("继续"));
    await flush();
    expect(cards().map((card) => card.dataset.status)).toEqual(["skipped", "translating", "pending"]);
  });

  it("retries a failed block from its card", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    await act(async () => {
      host.emit("ai_error", "API Error: model is loading");
      await settle();
    });
    expect(within(cards()[0]!).getByText("这一段没有译好：API Error: model is loading")).toBeTruthy();
    fireEvent.click(within(cards()[0]!).getByRole("button", { name: "重试" }));
    await flush();
    await act(async () => {
      host.emit("ai_response", "第一段");
      host.emit("ai_done");
      await settle();
    });
    expect(cards()[0]?.dataset.status).toBe("done");
    expect(host.callsOf("stream_ai_completion")).toHaveLength(2);
  });

  it("marks a failed block and goes on when the user chose so in the menu", async () => {
    useSettingsStore.setState({ onBlockError: "stop" });
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("配置"));
    fireEvent.change(screen.getByLabelText("某段失败时"), { target: { value: "continue" } });
    expect(useSettingsStore.getState().onBlockError).toBe("continue");
    fireEvent.click(button("翻译"));
    await flush();
    await act(async () => {
      host.emit("ai_error", "API Error: 500");
      await settle();
    });
    expect(cards().map((card) => card.dataset.status)).toEqual(["error", "translating", "pending"]);
    useSettingsStore.setState({ onBlockError: "stop" });
  });

  it("shows the block's thinking apart from its translation, on demand", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    await act(async () => {
      host.emit("ai_response", "<think>Paragraph means 段落");
      frames.step();
      await settle();
    });
    const [first] = cards();
    expect(within(first!).getByRole("status").textContent).toMatch(/^正在思考… \d+ 秒，已想了 18 字$/u);
    expect(within(first!).queryByText("Paragraph means 段落")).toBeNull();
    fireEvent.click(within(first!).getByRole("button", { name: "查看思考过程" }));
    expect(within(first!).getByText("Paragraph means 段落")).toBeTruthy();
    await act(async () => {
      host.emit("ai_response", "</think>\n\n第一段");
      host.emit("ai_done");
      await settle();
    });
    expect(within(cards()[0]!).getByText("第一段")).toBeTruthy();
    expect(within(cards()[0]!).getByRole("status").textContent).toBe("模型思考了 18 字");
  });

  it("with no model, disables the translate button, says why, and links to the model settings", async () => {
    useModelStore.setState({
      detectedModels: [],
      currentModelId: null,
      error: "无法连接 AI 服务: error sending request for url (http://localhost:11434/v1/models)",
    });
    show();
    await drop("/docs/a.txt");
    expect(button("翻译").disabled).toBe(true);
    expect(button("翻译").title).toBe("无法翻译：http://localhost:11434 上的 AI 服务没有应答（连接不上）。");
    expect(screen.getByRole("alert").textContent).toContain("请先启动本地的 AI 服务");
    const { useShellStore } = await import("../../shell/store");
    fireEvent.click(button("打开模型设置"));
    expect(useShellStore.getState().activeTab).toBe("settings");
    useModelStore.setState({ error: null });
  });
});

describe("the document workspace in English", () => {
  const HAN = /\p{Script=Han}/u;
  /** The words `root` shows or speaks: its text and the attributes read aloud or shown on hover. */
  const shownWords = (root: Element) =>
    [
      root.textContent ?? "",
      ...[root, ...root.querySelectorAll("*")].flatMap((element) =>
        ["title", "aria-label", "placeholder", "alt"].map((name) => element.getAttribute(name) ?? ""),
      ),
    ].join("\n");

  beforeEach(async () => {
    await showInLanguage("en");
    return () => showInLanguage("zh-CN");
  });

  it("speaks English in the run's marks, the partial-export question and the reader, and Chinese again once switched back", async () => {
    show();
    await drop("/docs/a.txt");
    fireEvent.click(button("Translate"));
    await flush();
    await act(async () => {
      host.emit("ai_response", "First.");
      host.emit("ai_done");
      await settle();
    });
    await act(async () => {
      host.emit("ai_error", "API Error: 500");
      await settle();
    });
    const [, second] = cards();
    expect(within(second!).getByText(/^This block was not translated: /u)).toBeTruthy();
    expect(within(second!).getByLabelText("Translation failed")).toBeTruthy();
    expect(button("Continue").title).toBe("Continue from block 2");
    expect(document.querySelector("[data-count='failed']")?.textContent).toBe("Failed 1");

    fireEvent.click(button("Export"));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual([
      "Translation Markdown (.md)",
      "Translation Word (.docx)",
      "Bilingual Word (.docx)",
      "Bilingual Markdown (.md)",
    ]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Translation Markdown (.md)" }));
    await flush();
    const question = screen.getByRole("dialog", { name: "Some blocks have no translation" });
    expect(question.textContent).toContain("2 of 3 blocks have no translation");
    expect(shownWords(question)).not.toMatch(HAN);
    expect(shownWords(document.querySelector("[data-run-status]")!)).not.toMatch(HAN);
    fireEvent.click(within(question).getByRole("button", { name: "Back" }));

    fireEvent.click(button("Side-by-side reader"));
    const reader = screen.getByRole("dialog", { name: "Side-by-side reader" });
    expect(within(reader).getByText("Translation failed")).toBeTruthy();
    for (const part of reader.querySelectorAll("header, footer, li")) expect(shownWords(part)).not.toMatch(HAN);

    // The open reader and the cards redraw in Chinese as soon as the language changes.
    await act(() => showInLanguage("zh-CN"));
    expect(within(screen.getByRole("dialog", { name: "对照阅读模式" })).getByText("翻译失败")).toBeTruthy();
    expect(within(cards()[1]!).getByText(/^这一段没有译好：/u)).toBeTruthy();
  });
});
