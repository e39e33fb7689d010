// The document workspace driven through its store with a scripted host:
// loading, runs (full and resumed), previous context, errors, stop,
// re-translation and export.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { useGlossaryStore, useModelStore, useSettingsStore, useTemplateStore } from "../../state";
import { settle } from "../../testing/promises";
import { forgetImplicitOpeners } from "../thinking/implicitOpeners";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { FULL_RUN_LOG, RESUME_LOG } from "./actions";
import { documentSelectors } from "./selectors";
import type { PartialExport } from "./blocks";
import type { ExportFormat } from "./export/exportFormats";
import { createDocumentWorkspaceStore } from "./store";
import JSZip from "jszip";
import { deflatedZeros, docxEntries, makeDocx, zip } from "./testing/docx";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const base64 = (bytes: Uint8Array) => btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join(""));

let host: ScriptedHost;
let frames: ReturnType<typeof manualFrames>;
let messages: string[];
let clock: number;

const TEMPLATE = { id: "plain", name: "Plain", template: "{{sourceLang}}>{{targetLang}}: {{text}}", isBuiltIn: false };
const PNG = "data:image/png;base64,iVBORw0KGgo=";

function workspace() {
  let next = 0;
  return createDocumentWorkspaceStore({
    frames: frames.clock,
    messageBox: (text) => messages.push(text),
    makeId: () => `id-${++next}`,
    now: () => clock,
  });
}

/** A workspace with `text` loaded as the document at `path`. */
async function loaded(text: string, path = "/docs/report.final.pdf") {
  host.answer({ read_document_text: () => text });
  const store = workspace();
  await store.getState().loadDocument(path);
  await settle();
  return store;
}

/** Paragraph n (from 1): long enough that two never share a block. */
const paragraph = (n: number) => `Paragraph ${n}.${" word".repeat(120)}`;
const paragraphs = (count: number) => Array.from({ length: count }, (_, i) => paragraph(i + 1)).join("\n\n");
const filled = (n: number) => `Any Language>Simplified Chinese: ${paragraph(n)}`;
const prompts = () => host.argsOf("stream_ai_completion").map((args) => (args?.payload as { prompt: string }).prompt);
const statuses = (store: ReturnType<typeof workspace>) => store.getState().blocks.map((block) => block.status);
const subscriptions = () => host.listeners("ai_response") + host.listeners("ai_done") + host.listeners("ai_error");

async function answerBlock(text: string) {
  host.emit("ai_response", text);
  host.emit("ai_done");
  await settle();
}

beforeEach(() => {
  forgetImplicitOpeners();
  host = scriptHost({
    stream_ai_completion: () => null,
    stop_ai_completion: () => null,
    detect_lang_command: () => "auto",
  });
  frames = manualFrames();
  messages = [];
  clock = 0;
  useModelStore.setState({ detectedModels: [{ id: "m1", object: "model" }], currentModelId: "m1" });
  useTemplateStore.setState({ templates: [TEMPLATE], manualTemplateId: null });
  useSettingsStore.setState({ ollamaEndpoint: "http://ai:1", apiKey: "", temperature: 0.3, top_p: 0.9 });
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("loading a document", () => {
  it("normalises line ends, keeps page images in place as image blocks and trims every chunk", async () => {
    const text = `  第一段\r\n\r\n\r\n\r\n续行\r[IMAGE_PAGE:${PNG}]\n  第二段 [IMAGE_PAGE:${PNG}] after\n\n\n`;
    const store = await loaded(text, "C:\\docs\\scan.pdf");
    expect(host.argsOf("read_document_text")).toEqual([{ path: "C:\\docs\\scan.pdf", furniture: true }]);
    expect(store.getState().fileName).toBe("scan.pdf");
    expect(store.getState().blocks).toEqual([
      { id: "id-1", type: "text", content: "第一段\n\n续行", translation: "", status: "pending" },
      { id: "id-2", type: "image", content: PNG, translation: "", status: "pending" },
      { id: "id-3", type: "text", content: "第二段", translation: "", status: "pending" },
      { id: "id-4", type: "image", content: PNG, translation: "", status: "pending" },
      { id: "id-5", type: "text", content: "after", translation: "", status: "pending" },
    ]);
    expect(store.getState().blockIds).toEqual(["id-1", "id-2", "id-3", "id-4", "id-5"]);
  });

  it("cuts a long text into blocks of at most 1000 code units", async () => {
    const store = await loaded(`${"文".repeat(900)}\n\n${"字".repeat(900)}`);
    expect(store.getState().blocks.map((block) => block.content.length)).toEqual([900, 900]);
  });

  it("reads a .DOCX file itself, with table cells and tabs, and never asks the host to", async () => {
    const bytes = makeDocx(["第一段\t制表", ["单元格一", "单元格二"], "最后一段"]);
    host.answer({ read_file_bytes: () => base64(bytes) });
    const store = workspace();
    await store.getState().loadDocument("/docs/REPORT.DOCX");
    expect(host.argsOf("read_document_text")).toEqual([]);
    expect(host.argsOf("read_file_bytes")).toEqual([{ path: "/docs/REPORT.DOCX" }]);
    expect(store.getState().blocks.map((block) => block.content)).toEqual([
      "第一段\t制表\n\n| 单元格一 | 单元格二 |\n| --- | --- |\n\n最后一段",
    ]);
  });

  it("reads a deflated DOCX too", async () => {
    const bytes = await (
      await JSZip.loadAsync(makeDocx(["压缩的段落"]))
    ).generateAsync({ type: "uint8array", compression: "DEFLATE" });
    host.answer({ read_file_bytes: () => base64(bytes) });
    const store = workspace();
    await store.getState().loadDocument("/docs/deflated.docx");
    expect(messages).toEqual([]);
    expect(store.getState().blocks.map((block) => block.content)).toEqual(["压缩的段落"]);
  });

  // About 300 KB each, inflating to 300 MiB of zeros: one tells the truth
  // about that size, the other declares 1 KiB.
  const BOMB_REPEATS = Math.ceil((300 * 1024 * 1024) / 258);
  it.each([
    ["declares its inflated size", 1 + 258 * BOMB_REPEATS],
    ["lies about its inflated size", 1024],
  ])("refuses a ZIP bomb that %s before any XML is read, keeping the file name and no block", async (_, declared) => {
    const bomb = zip([
      ...docxEntries(["正文"]),
      { name: "word/media/bomb.xml", data: deflatedZeros(BOMB_REPEATS), inflatedSize: declared },
    ]);
    host.answer({ read_file_bytes: () => base64(bomb) });
    const parse = vi.spyOn(DOMParser.prototype, "parseFromString");
    const store = workspace();
    await store.getState().loadDocument("/docs/bomb.docx");
    expect(messages).toEqual(["读取失败: DOCX 文件解压后超过 64 MiB"]);
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
    expect(store.getState()).toMatchObject({ fileName: "bomb.docx", blocks: [] });
  });

  it.each([
    [
      "the host refuses the file",
      "/docs/a.xls",
      () => Promise.reject("不支持的文件格式"),
      "读取失败: 不支持的文件格式",
    ],
    [
      "the DOCX is not a ZIP archive",
      "/docs/a.docx",
      () => base64(new TextEncoder().encode("not a zip")),
      "读取失败: ",
    ],
  ])("shows the failure when %s, keeping the file name and no block", async (_, path, answer, message) => {
    host.answer({ read_document_text: answer, read_file_bytes: answer });
    const store = workspace();
    await store.getState().loadDocument(path);
    expect(messages).toHaveLength(1);
    expect(messages[0]?.startsWith(message)).toBe(true);
    expect(messages[0]?.length).toBeGreaterThan("读取失败: ".length);
    expect(store.getState()).toMatchObject({ fileName: path.slice(6), blocks: [] });
  });

  it("detects the source on the first 500 code units of the text blocks and moves an equal target", async () => {
    host.answer({ detect_lang_command: () => "zh-Hans" });
    const store = await loaded(`${"文".repeat(499)}😀${"字".repeat(600)}`);
    expect(host.argsOf("detect_lang_command")).toEqual([{ text: "文".repeat(499) }]);
    expect(store.getState()).toMatchObject({ sourceLang: "zh-Hans", targetLang: "en" });
  });

  it("does not detect a sample of five code units or fewer, nor over a source chosen during the read", async () => {
    await loaded(" \n 12345 \n");
    let finishRead: (text: string) => void = () => {};
    host.answer({ read_document_text: () => new Promise((resolve) => (finishRead = resolve)) });
    const store = workspace();
    const loading = store.getState().loadDocument("/docs/b.txt");
    store.getState().setSourceLang("fr");
    finishRead("Un texte assez long pour la détection.");
    await loading;
    await settle();
    expect(host.argsOf("detect_lang_command")).toEqual([]);
    expect(store.getState().sourceLang).toBe("fr");
  });
});

describe("a run", () => {
  it.each<[string, ReadonlyArray<readonly [string, string]>]>([
    [
      "inline tags cut across pieces",
      [
        ["ai_response", "<th"],
        ["ai_response", "ink>想一想</thi"],
        ["ai_response", "nk>\n第一段。"],
      ],
    ],
    [
      "a lone closing tag",
      [
        ["ai_response", "想一想"],
        ["ai_response", "</think>第一段。"],
      ],
    ],
    [
      "reasoning_content or reasoning",
      [
        ["ai_reasoning", "想一想"],
        ["ai_response", "第一段。"],
      ],
    ],
  ])("keeps the thinking (%s) out of the translation, the next block's context and the export", async (_, pieces) => {
    host.answer({ dialog_save_file: () => "/out/a.md", write_text_file: () => null });
    const store = await loaded(paragraphs(2));
    void store.getState().translate();
    await settle();
    for (const [event, piece] of pieces) host.emit(event, piece);
    host.emit("ai_done");
    await settle();
    expect(store.getState().blocks[0]).toMatchObject({ status: "done", translation: "第一段。", thinking: "想一想" });
    expect(prompts()[1]).toBe(`[Previous Context]: ...第一段。\n\n${filled(2)}`);
    await answerBlock("第二段。");
    await store.getState().exportDocument();
    expect(host.argsOf("write_text_file")).toEqual([{ path: "/out/a.md", contents: "第一段。\n\n第二段。" }]);
  });

  it("translates the blocks one after another, each subscribed before its call, with the previous translation in front", async () => {
    const store = await loaded(paragraphs(3));
    void store.getState().translate();
    await settle();
    expect(host.log.slice(-5)).toEqual([
      "listen ai_response",
      "listen ai_reasoning",
      "listen ai_done",
      "listen ai_error",
      "invoke stream_ai_completion",
    ]);
    expect(store.getState()).toMatchObject({ running: true, progress: 0 });
    expect(host.argsOf("stream_ai_completion")[0]).toEqual({
      endpoint: "http://ai:1",
      apiKey: null,
      payload: {
        model: "m1",
        prompt: filled(1),
        stream: true,
        images: null,
        options: { temperature: 0.3, top_p: 0.9 },
      },
    });

    host.emit("ai_response", "第一");
    frames.step();
    expect(store.getState().blocks[0]).toMatchObject({ status: "translating", translation: "第一" });
    host.emit("ai_response", "段。");
    host.emit("ai_done");
    await settle();
    expect(store.getState().progress).toBe(33);
    expect(subscriptions()).toBe(3);
    await answerBlock("第二段。");
    await answerBlock("第三段。");

    expect(prompts().slice(1)).toEqual([
      `[Previous Context]: ...第一段。\n\n${filled(2)}`,
      `[Previous Context]: ...第二段。\n\n${filled(3)}`,
    ]);
    expect(store.getState()).toMatchObject({ running: false, progress: 100 });
    expect(store.getState().blocks.map((block) => [block.status, block.translation])).toEqual([
      ["done", "第一段。"],
      ["done", "第二段。"],
      ["done", "第三段。"],
    ]);
    expect(subscriptions()).toBe(0);
  });

  it("puts the background first, sends at most the last 500 code units of context, and the terms of the run's start", async () => {
    useGlossaryStore.setState({
      glossaries: [{ id: "g", name: "G", terms: [{ src: "bug", tgt: "缺陷" }] }],
      activeGlossaryId: "g",
    });
    const store = await loaded(paragraphs(2));
    store.getState().setBackground("医疗合同");
    void store.getState().translate();
    await settle();
    useGlossaryStore.setState({ glossaries: [{ id: "g", name: "G", terms: [] }] });
    await answerBlock(`${"x".repeat(100)}😀${"y".repeat(499)}`);
    const second = prompts()[1] ?? "";
    expect(second).toMatch(
      /^\n<glossary>\n.*\n- bug -> 缺陷\n<\/glossary>\n\n\[Document Background\]: 医疗合同\n\n\[Previous Context\]: \.\.\.y{499}\n\nAny Language/,
    );
  });

  it("sends an image block's picture with the image prompt", async () => {
    const store = await loaded(`[IMAGE_PAGE:${PNG}]`);
    void store.getState().translate();
    await settle();
    expect(host.argsOf("stream_ai_completion")[0]?.payload).toMatchObject({
      prompt: "Translate all text in this image into Simplified Chinese.",
      images: ["iVBORw0KGgo="],
    });
  });

  it("stops in the host first, keeps the partial block, ignores later pieces, and resumes there with the previous context", async () => {
    const store = await loaded(paragraphs(10));
    void store.getState().translate();
    await settle();
    await answerBlock("译文一");
    await answerBlock("译文二");
    host.emit("ai_response", "译文三的一部分");
    frames.step();

    let answerStop: (value: null) => void = () => {};
    host.answer({ stop_ai_completion: () => new Promise((resolve) => (answerStop = resolve)) });
    const stopping = store.getState().translate();
    await settle();
    expect(host.log.at(-1)).toBe("invoke stop_ai_completion");
    expect(subscriptions()).toBe(3);
    answerStop(null);
    await stopping;
    expect(subscriptions()).toBe(0);
    host.emit("ai_response", "迟到");
    expect(store.getState().running).toBe(false);
    expect(store.getState().blocks[2]).toMatchObject({ status: "translating", translation: "译文三的一部分" });
    expect(statuses(store).slice(3)).toEqual(Array(7).fill("pending"));

    host.answer({ stop_ai_completion: () => null });
    void store.getState().translate();
    await settle();
    expect(console.info).toHaveBeenLastCalledWith(RESUME_LOG);
    expect(
      store
        .getState()
        .blocks.slice(0, 2)
        .map((block) => block.translation),
    ).toEqual(["译文一", "译文二"]);
    expect(prompts()).toHaveLength(4);
    expect(prompts()[3]).toBe(`[Previous Context]: ...译文二\n\n${filled(3)}`);
    expect(store.getState().progress).toBe(20);
  });

  it("ends at a failing block, leaves the later blocks, and resumes at the failed block", async () => {
    const store = await loaded(paragraphs(4));
    void store.getState().translate();
    await settle();
    await answerBlock("一");
    host.emit("ai_error", "API Error: 500");
    await settle();
    expect(statuses(store)).toEqual(["done", "error", "pending", "pending"]);
    expect(store.getState().running).toBe(false);
    expect(subscriptions()).toBe(0);

    void store.getState().translate();
    await settle();
    expect(prompts()[2]).toBe(`[Previous Context]: ...一\n\n${filled(2)}`);
    expect(statuses(store)).toEqual(["done", "translating", "pending", "pending"]);
  });

  it("counts a refused start call as a failed block", async () => {
    host.answer({ stream_ai_completion: () => Promise.reject("invalid args `payload`: model is null") });
    useModelStore.setState({ currentModelId: null });
    const store = await loaded(paragraphs(2));
    void store.getState().translate();
    await settle();
    expect(statuses(store)).toEqual(["error", "pending"]);
    expect(store.getState().running).toBe(false);
    expect(host.argsOf("stream_ai_completion")).toHaveLength(1);
  });

  const changes: Array<[string, boolean, (store: ReturnType<typeof workspace>) => void]> = [
    ["the target language", true, (store) => store.getState().setTargetLang("fr")],
    ["the model", true, () => useModelStore.setState({ currentModelId: "m2" })],
    ["the manual template", true, () => useTemplateStore.setState({ manualTemplateId: "plain" })],
    ["the active glossary", true, () => useGlossaryStore.setState({ activeGlossaryId: "g" })],
    ["the background", true, (store) => store.getState().setBackground("合同")],
    ["the source language", false, (store) => store.getState().setSourceLang("en")],
    ["the temperature", false, () => useSettingsStore.setState({ temperature: 1 })],
  ];
  it.each(changes)("after a stop, a change of %s makes the next press a full run: %s", async (_, full, change) => {
    const store = await loaded(paragraphs(2));
    void store.getState().translate();
    await settle();
    await answerBlock("一");
    await store.getState().translate();
    change(store);
    void store.getState().translate();
    await settle();
    expect(console.info).toHaveBeenLastCalledWith(full ? FULL_RUN_LOG : RESUME_LOG);
    expect(store.getState().blocks[0]).toMatchObject(
      full ? { status: "translating", translation: "" } : { status: "done", translation: "一" },
    );
  });

  it("translates everything again when every block is done", async () => {
    const store = await loaded(paragraphs(2));
    void store.getState().translate();
    await settle();
    await answerBlock("一");
    await answerBlock("二");
    void store.getState().translate();
    await settle();
    expect(console.info).toHaveBeenLastCalledWith(FULL_RUN_LOG);
    expect(statuses(store)).toEqual(["translating", "pending"]);
    expect(prompts()[2]).toBe(filled(1));
  });

  it("stops when another document is loaded during a run, and nothing of it reaches the new blocks", async () => {
    const store = await loaded(paragraphs(3));
    void store.getState().translate();
    await settle();
    host.answer({ read_document_text: () => "新文档" });
    await store.getState().loadDocument("/docs/new.txt");
    expect(host.log).toContain("invoke stop_ai_completion");
    host.emit("ai_response", "旧的");
    host.emit("ai_done");
    await settle();
    frames.step();
    expect(store.getState()).toMatchObject({ running: false, fileName: "new.txt", lastRunConfig: null });
    expect(store.getState().blocks).toEqual([
      { id: "id-4", type: "text", content: "新文档", translation: "", status: "pending" },
    ]);
    expect(host.argsOf("stream_ai_completion")).toHaveLength(1);
  });
});

describe("re-translating one block", () => {
  it("uses the translation before it as context, whatever its status, and the short image prompt", async () => {
    const store = await loaded(`Intro.\n\n[IMAGE_PAGE:${PNG}]`);
    void store.getState().translate();
    await settle();
    host.emit("ai_response", "部分译文");
    host.emit("ai_error", "boom");
    await settle();
    expect(statuses(store)).toEqual(["error", "pending"]);
    store.getState().retranslate(1);
    await settle();
    expect(store.getState().retranslatingId).toBe("id-2");
    expect(host.argsOf("stream_ai_completion")[1]?.payload).toMatchObject({
      prompt: "[Previous Context]: ...部分译文\n\nTranslate image text to Simplified Chinese",
      images: ["iVBORw0KGgo="],
    });

    // While it streams, neither a run nor another re-translation starts.
    void store.getState().translate();
    store.getState().retranslate(0);
    await settle();
    expect(host.argsOf("stream_ai_completion")).toHaveLength(2);

    await answerBlock("图中文字");
    expect(store.getState().blocks[1]).toMatchObject({ status: "done", translation: "图中文字" });
    expect(store.getState()).toMatchObject({ retranslatingId: null, running: false, progress: 0 });
  });

  it("is refused during a run", async () => {
    const store = await loaded(paragraphs(2));
    void store.getState().translate();
    await settle();
    await answerBlock("一");
    store.getState().retranslate(0);
    await settle();
    expect(host.argsOf("stream_ai_completion")).toHaveLength(2);
    expect(store.getState().retranslatingId).toBeNull();
  });

  it("marks the block failed when the start call fails", async () => {
    const store = await loaded(paragraphs(1));
    host.answer({ stream_ai_completion: () => Promise.reject("refused") });
    store.getState().retranslate(0);
    await settle();
    expect(store.getState().blocks[0]?.status).toBe("error");
    expect(store.getState().retranslatingId).toBeNull();
  });
});

describe("export", () => {
  /** Blocks 1 and 3 translated, block 2 failed. */
  async function translatedThree() {
    const store = await loaded(paragraphs(3));
    void store.getState().translate();
    await settle();
    await answerBlock("# One");
    host.emit("ai_error", "boom");
    await settle();
    store.getState().retranslate(2);
    await settle();
    await answerBlock("Three");
    return store;
  }

  async function complete() {
    const store = await loaded(paragraphs(3));
    void store.getState().translate();
    await settle();
    for (const answer of ["# One", "Two", "Three"]) await answerBlock(answer);
    return store;
  }

  it("writes a complete document as every translation in order, under the proposed name, without a question", async () => {
    host.answer({ dialog_save_file: () => "/out/Translated_report.md", write_text_file: () => null });
    const store = await complete();
    await store.getState().exportDocument();
    expect(store.getState().exportChoice).toBeNull();
    expect(host.argsOf("dialog_save_file")).toEqual([
      { filters: [{ name: "Markdown", extensions: ["md"] }], defaultName: "Translated_report.md" },
    ]);
    expect(host.argsOf("write_text_file")).toEqual([
      { path: "/out/Translated_report.md", contents: "# One\n\nTwo\n\nThree" },
    ]);
  });

  it.each([
    ["translated", "# One\n\nThree"],
    ["marked", `# One\n\n[第 2 段翻译失败：${paragraph(2).slice(0, 40)}…]\n\nThree`],
  ] as const)("asks first when a block has no translation, then exports %s", async (mode, contents) => {
    host.answer({ dialog_save_file: () => "/out/x.md", write_text_file: () => null });
    const store = await translatedThree();
    await store.getState().exportDocument();
    expect(store.getState().exportChoice).toEqual({ missing: 1, total: 3, format: "markdown" });
    expect(host.argsOf("dialog_save_file")).toEqual([]);
    await store.getState().exportPartial(mode);
    expect(store.getState().exportChoice).toBeNull();
    expect(host.argsOf("write_text_file")).toEqual([{ path: "/out/x.md", contents }]);
  });

  it("writes Word and bilingual exports under their own filters and names, the question asked for each", async () => {
    host.answer({
      dialog_save_file: (args) => `/out/${(args as { defaultName: string }).defaultName}`,
      write_text_file: () => null,
      write_file_bytes: () => null,
    });
    const store = await translatedThree();
    const exportAs = async (format: ExportFormat, mode: PartialExport) => {
      store.getState().toggleExportMenu();
      await store.getState().exportDocument(format);
      expect(store.getState().exportMenuOpen).toBe(false);
      expect(store.getState().exportChoice).toEqual({ missing: 1, total: 3, format });
      await store.getState().exportPartial(mode);
    };
    await exportAs("docx", "translated");
    await exportAs("bilingualDocx", "marked");
    await exportAs("bilingualMarkdown", "marked");
    expect(host.argsOf("dialog_save_file")).toEqual([
      { filters: [{ name: "Word", extensions: ["docx"] }], defaultName: "Translated_report.docx" },
      { filters: [{ name: "Word", extensions: ["docx"] }], defaultName: "Bilingual_report.docx" },
      { filters: [{ name: "Markdown", extensions: ["md"] }], defaultName: "Bilingual_report.md" },
    ]);
    const [translatedWord, bilingualWord] = host.argsOf("write_file_bytes") as { path: string; data: string }[];
    expect(translatedWord?.path).toBe("/out/Translated_report.docx");
    const docx = async (data: string) => {
      const zip = await JSZip.loadAsync(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      return zip.file("word/document.xml")!.async("string");
    };
    const translatedXml = await docx(translatedWord!.data);
    expect(translatedXml).toContain('<w:pStyle w:val="Heading1"/>');
    expect(translatedXml).toContain(">One<");
    expect(translatedXml).toContain(">Three<");
    expect(translatedXml).not.toContain("Paragraph 2");
    const bilingualXml = await docx(bilingualWord!.data);
    expect(bilingualXml).toContain(`>${paragraph(1)}<`);
    expect(bilingualXml).toContain(`>[第 2 段翻译失败：${paragraph(2).slice(0, 40)}…]<`);
    expect(host.argsOf("write_text_file")).toEqual([
      {
        path: "/out/Bilingual_report.md",
        contents: [
          `${paragraph(1)}\n\n# One`,
          `${paragraph(2)}\n\n[第 2 段翻译失败：${paragraph(2).slice(0, 40)}…]`,
          `${paragraph(3)}\n\nThree`,
        ].join("\n\n---\n\n"),
      },
    ]);
  });

  it("going back from the question writes nothing", async () => {
    const store = await translatedThree();
    await store.getState().exportDocument();
    store.getState().dismissExport();
    await store.getState().exportPartial("marked");
    expect(host.argsOf("dialog_save_file")).toEqual([]);
  });

  it("writes nothing when the dialog is cancelled, and says so when the write fails", async () => {
    host.answer({ dialog_save_file: () => null });
    const store = await complete();
    await store.getState().exportDocument();
    expect(host.argsOf("write_text_file")).toEqual([]);

    host.answer({ dialog_save_file: () => "/out/x.md", write_text_file: () => Promise.reject("磁盘已满") });
    await store.getState().exportDocument();
    expect(messages).toEqual(["导出失败: 磁盘已满"]);
  });
});

describe("clearing and restoring", () => {
  it("asks first; clearing stops the run, and restoring brings the document back to resume where it stopped", async () => {
    const store = await loaded(paragraphs(3));
    void store.getState().translate();
    await settle();
    await answerBlock("One");
    host.emit("ai_response", "Tw");
    await settle();
    store.getState().askClear();
    expect(store.getState().confirmingClear).toBe(true);
    expect(statuses(store)).toEqual(["done", "translating", "pending"]);
    store.getState().dismissClear();
    expect(store.getState().blocks).toHaveLength(3);

    store.getState().askClear();
    const before = store.getState();
    store.getState().clear();
    expect(store.getState()).toMatchObject({ blocks: [], fileName: "", running: false, confirmingClear: false });
    expect(subscriptions()).toBe(0);
    expect(host.log).toContain("invoke stop_ai_completion");

    store.getState().restoreDiscarded();
    const after = store.getState();
    expect(after.discarded).toBeNull();
    for (const key of ["fileName", "blocks", "lastRunConfig", "sourceLang", "targetLang", "progress"] as const)
      expect(after[key]).toEqual(before[key]);
    expect(after.blockIds).toEqual(before.blockIds);

    void store.getState().translate();
    await settle();
    expect(prompts().at(-1)).toContain(paragraph(2));
    expect(prompts().at(-1)).toContain("[Previous Context]: ...One");
  });

  it("forgets the cleared document at the next load", async () => {
    const store = await loaded(paragraphs(2));
    store.getState().clear();
    expect(store.getState().discarded?.blocks).toHaveLength(2);
    host.answer({ read_document_text: () => paragraphs(1) });
    await store.getState().loadDocument("/docs/next.txt");
    expect(store.getState().discarded).toBeNull();
    store.getState().restoreDiscarded();
    expect(store.getState().fileName).toBe("next.txt");
  });
});

describe("the glossary check", () => {
  const PARTY = { src: "party", tgt: "当事方" };
  const CONTRACT = { src: "Contract", tgt: "合同" };
  const SOURCES = ["Each party signs the contract.", "The parties agree.", "The CONTRACT ends."];

  async function checkedRun() {
    useGlossaryStore.setState({
      glossaries: [{ id: "g", name: "G", terms: [PARTY, CONTRACT] }],
      activeGlossaryId: "g",
    });
    const store = await loaded(SOURCES.map((source) => `${source}${" ".repeat(1000)}`).join("\n\n"));
    void store.getState().translate();
    await settle();
    // The first answer drops the contract; "parties" is not the word "party"; the third keeps its term full-width.
    for (const answer of ["各当事方签署协议。", "各方同意。", "本合同终止。"]) await answerBlock(answer);
    return store;
  }

  it("marks the block whose answer drops a term, counts it, and the filter lists it alone", async () => {
    const store = await checkedRun();
    expect(store.getState().blocks.map((block) => [block.status, block.missingTerms])).toEqual([
      ["done", [CONTRACT]],
      ["done", undefined],
      ["done", undefined],
    ]);
    expect(documentSelectors.counts(store.getState())).toMatchObject({ done: 3, missingTerms: 1, left: 0 });
    expect(documentSelectors.listedIndices(store.getState())).toBeNull();
    store.getState().setOnlyMissingTerms(true);
    expect(documentSelectors.listedIndices(store.getState())).toEqual([0]);
  });

  it("re-translates a marked block with its missing terms first, and takes the mark away once they are kept", async () => {
    const store = await checkedRun();
    store.getState().retranslate(0);
    await settle();
    expect(store.getState().blocks[0]?.missingTerms).toBeUndefined();
    expect(prompts()[3]).toMatch(/^\n<glossary>\n.*\n- Contract -> 合同\n- party -> 当事方\n<\/glossary>\n/);
    await answerBlock("各当事方签署ＣＯＮＴＲＡＣＴ合同。");
    expect(store.getState().blocks[0]).toMatchObject({
      status: "done",
      translation: "各当事方签署ＣＯＮＴＲＡＣＴ合同。",
    });
    expect(store.getState().blocks[0]?.missingTerms).toBeUndefined();
    store.getState().setOnlyMissingTerms(true);
    expect(documentSelectors.listedIndices(store.getState())).toEqual([]);

    // Nothing missed, the glossary order again; an answer without the term is marked again.
    store.getState().retranslate(0);
    await settle();
    expect(prompts()[4]).toMatch(/\n- party -> 当事方\n- Contract -> 合同\n/);
    await answerBlock("各当事方签署。");
    expect(store.getState().blocks[0]?.missingTerms).toEqual([CONTRACT]);
  });

  it("a full run takes every mark away; a run without glossary marks nothing", async () => {
    const store = await checkedRun();
    useGlossaryStore.setState({ activeGlossaryId: null });
    void store.getState().translate();
    await settle();
    expect(store.getState().blocks.map((block) => block.missingTerms)).toEqual([undefined, undefined, undefined]);
    for (const answer of ["一", "二", "三"]) await answerBlock(answer);
    expect(documentSelectors.counts(store.getState()).missingTerms).toBe(0);
  });
});

describe("the run's pace", () => {
  it("shows words per minute and the time left once two blocks took five seconds, and nothing once the run ends", async () => {
    const store = await loaded(paragraphs(3));
    expect(store.getState().runFigures).toBeNull();
    void store.getState().translate();
    await settle();
    expect(store.getState().runFigures).toEqual({ wordsPerMinute: null, msLeft: null });
    clock = 30_000;
    await answerBlock("一");
    expect(store.getState().runFigures).toEqual({ wordsPerMinute: null, msLeft: null });
    // Paragraphs of 122 words: 244 words in the minute of two blocks, 122 words left.
    clock = 60_000;
    await answerBlock("二");
    expect(store.getState().runFigures).toEqual({ wordsPerMinute: 244, msLeft: 30_000 });
    clock = 70_000;
    await answerBlock("三");
    expect(store.getState().runFigures).toBeNull();
    expect(documentSelectors.counts(store.getState())).toEqual({
      done: 3,
      failed: 0,
      skipped: 0,
      missingTerms: 0,
      left: 0,
    });
  });
});
