// The document workspace as the user meets it: dropped files, the buttons'
// states, the cards and their marks, one card redrawn per streamed piece,
// the comparison reader and leaving the view.

import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore } from "../../state";
import { settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { DocumentWorkspace } from "./DocumentWorkspace";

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

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const paragraph = (n: number) => `Paragraph ${n}.${" word".repeat(120)}`;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const cards = () => [...document.querySelectorAll<HTMLElement>("article[data-block-id]")];
const flush = () => act(() => settle());

function show() {
  return render(
    <DocumentWorkspace
      frames={frames.clock}
      messageBox={() => {}}
      makeId={(() => {
        let n = 0;
        return () => `b${++n}`;
      })()}
    />,
  );
}

/** Drops files on the window, as the host reports them. */
async function drop(...paths: string[]) {
  await act(async () => {
    host.emit("files_dropped", { paths });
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
    expect(host.argsOf("read_document_text")).toEqual([{ path: "/docs/a.txt" }]);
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

  it("mounts a long document's cards a batch per frame, in order", async () => {
    show();
    await drop("/docs/long.txt");
    expect(cards().length % 40).toBe(0);
    expect(cards().length).toBeLessThan(100);
    await waitFor(() => expect(cards()).toHaveLength(100));
    expect(cards().map((card) => card.querySelector(".tabular-nums")?.textContent)).toEqual(
      Array.from({ length: 100 }, (_, i) => String(i + 1)),
    );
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
    expect(button("翻译").disabled).toBe(false);
    expect(button("导出").disabled).toBe(false);
    expect(screen.getAllByTitle("重新翻译此段")).toHaveLength(2);

    // While a re-translation streams, neither a run nor another re-translation can start.
    fireEvent.click(within(second!).getByTitle("重新翻译此段"));
    await flush();
    expect(button("翻译").disabled).toBe(true);
    expect((within(first!).getByTitle("重新翻译此段") as HTMLButtonElement).disabled).toBe(true);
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

  it("stops the completion and stops listening for dropped files when it goes away", async () => {
    const view = show();
    await drop("/docs/a.txt");
    fireEvent.click(button("翻译"));
    await flush();
    view.unmount();
    await settle();
    expect(host.log).toContain("invoke stop_ai_completion");
    expect(host.listeners("files_dropped")).toBe(0);
    expect(host.listeners("ai_response")).toBe(0);
  });

  it("offers the document's own labels in its configuration menu", () => {
    show();
    fireEvent.click(button("配置"));
    const options = [...document.querySelectorAll("option")].map((option) => option.textContent);
    expect(options).toContain("m1");
    expect(options.some((label) => label?.startsWith("智能推荐 ("))).toBe(true);
    expect(screen.getByPlaceholderText("例如：这是一份医疗合同，请确保术语专业...")).toBeTruthy();
    for (const heading of ["运行模型", "文档背景", "提示词模版", "术语库"])
      expect(screen.getByText(heading)).toBeTruthy();
  });
});
