// Page pictures drawn on request: the marker forms the text carries, the
// journal's record of the file (never its path), and the workspace asking the
// host for a page where it is shown, sent or exported, and for the file again
// after a restart.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore, useSettingsStore, useTemplateStore } from "../../state";
import { settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { buildBlocks } from "./blocks";
import { journalWrite, readJournal } from "./journal/journalText";
import { forgetPagePictures, keptPictures, pagePicture } from "./pagePictureCache";
import { shapeMismatch } from "./pagePictures";
import { createDocumentWorkspaceStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const pictureOfPage = (page: number) => `data:image/png;base64,cGFnZS${page}=`;
const SHAPE = { pages: 3, bytes: 4096 };

let host: ScriptedHost;
let messages: string[];

beforeEach(() => {
  forgetPagePictures();
  host = scriptHost({
    stream_ai_completion: () => null,
    stop_ai_completion: () => null,
    detect_lang_command: () => "auto",
    document_shape: () => SHAPE,
    render_document_page: (args) => pictureOfPage(args?.page as number),
  });
  messages = [];
  useModelStore.setState({ detectedModels: [{ id: "m1", object: "model" }], currentModelId: "m1" });
  useTemplateStore.setState({ templates: [], manualTemplateId: null });
  useSettingsStore.setState({ ollamaEndpoint: "http://ai:1", apiKey: "" });
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

function workspace() {
  let next = 0;
  return createDocumentWorkspaceStore({
    frames: manualFrames().clock,
    messageBox: (text) => messages.push(text),
    makeId: () => `id-${++next}`,
  });
}

async function loaded(text: string, path = "/scans/book.pdf") {
  host.answer({ read_document_text: () => text });
  const store = workspace();
  await store.getState().loadDocument(path);
  await settle();
  return store;
}

const sentImages = () =>
  host.argsOf("stream_ai_completion").map((args) => (args?.payload as { images: unknown }).images);

describe("page-image markers", () => {
  it.each([
    ["a page number", "Intro.\n[IMAGE_PAGE:12]\nEnd.", ["text:Intro.", "image:page:12", "text:End."]],
    ["the inline picture of older texts", `[IMAGE_PAGE:${PNG}] then`, [`image:${PNG}`, "text:then"]],
    ["both forms side by side", `[IMAGE_PAGE:1][IMAGE_PAGE:${PNG}]`, ["image:page:1", `image:${PNG}`]],
    ["no page zero", "[IMAGE_PAGE:0]", ["text:[IMAGE_PAGE:0]"]],
    ["nothing but digits", "[IMAGE_PAGE:1a]", ["text:[IMAGE_PAGE:1a]"]],
    ["no address of another kind", "[IMAGE_PAGE:https://x/y.png]", ["text:[IMAGE_PAGE:https://x/y.png]"]],
  ])("reads %s", (_, text, expected) => {
    let id = 0;
    const blocks = buildBlocks(text, () => `b${++id}`);
    expect(blocks.map((block) => `${block.type}:${block.content}`)).toEqual(expected);
  });
});

describe("the journal", () => {
  const job = (pictureFile: { path: string | null; pages: number; bytes: number } | null, content = "page:3") =>
    journalWrite(
      {
        fileName: "book.pdf",
        sourceLang: "en",
        targetLang: "zh-Hans",
        background: "",
        lastRunConfig: null,
        furniture: [],
        pictureFile,
        blocks: [{ id: "b-1", type: "image", content, translation: "译", status: "done" }],
      },
      true,
      true,
    )!.whole!;

  it("keeps the page reference and the file's shape, never its path, and brings the job back without a file", () => {
    const write = job({ path: "/secret/place/book.pdf", ...SHAPE });
    expect(write.source).not.toContain("/secret/place");
    expect(JSON.parse(write.source!)).toMatchObject({ pictureFile: SHAPE, blocks: [{ content: "page:3" }] });
    const reading = readJournal(write.source!, write.progress);
    expect(reading).toMatchObject({ ok: true, job: { pictureFile: { path: null, ...SHAPE } } });
    expect(reading.ok && reading.job.blocks[0]?.content).toBe("page:3");
  });

  it.each([
    ["a page past the file's last", job({ path: null, ...SHAPE }, "page:4"), "第 1 段的图片无效"],
    ["a page reference without a file", job(null), "第 1 段的图片无效"],
    ["an address of another kind", job(null, "https://example.com/x.png"), "第 1 段的图片无效"],
  ])("refuses %s", (_, write, problem) => {
    expect(readJournal(write.source!, write.progress)).toEqual({ ok: false, problem });
  });

  it("refuses a damaged shape and still reads an older journal's inline pictures", () => {
    const write = job({ path: null, ...SHAPE });
    const damaged = write.source!.replace('"pages":3', '"pages":-3');
    expect(readJournal(damaged, write.progress)).toEqual({ ok: false, problem: "原文件的页数或大小无效" });
    const older = job(null, PNG);
    expect(readJournal(older.source!, older.progress)).toMatchObject({ ok: true, job: { blocks: [{ content: PNG }] } });
  });
});

describe("the workspace", () => {
  it("loads without drawing, then sends each page's picture as it is reached", async () => {
    const store = await loaded("Intro.\n[IMAGE_PAGE:2]\n[IMAGE_PAGE:3]\n");
    expect(host.argsOf("render_document_page")).toEqual([]);
    expect(host.argsOf("document_shape")).toEqual([{ path: "/scans/book.pdf" }]);
    expect(store.getState().pictureFile).toEqual({ path: "/scans/book.pdf", ...SHAPE });

    void store.getState().translate();
    await settle();
    for (let i = 0; i < 3; i += 1) {
      host.emit("ai_response", `译${i}`);
      host.emit("ai_done");
      await settle();
    }
    expect(host.argsOf("render_document_page")).toEqual([
      { path: "/scans/book.pdf", page: 2 },
      { path: "/scans/book.pdf", page: 3 },
    ]);
    expect(sentImages()).toEqual([null, ["cGFnZS2="], ["cGFnZS3="]]);
    expect(store.getState().blocks.map((block) => block.status)).toEqual(["done", "done", "done"]);
  });

  it("after a restart asks for the original file, refuses another, and draws from the one chosen", async () => {
    const store = workspace();
    store.getState().openJob({
      fileName: "book.pdf",
      sourceLang: "en",
      targetLang: "zh-Hans",
      background: "",
      lastRunConfig: null,
      progress: 0,
      pictureFile: { path: null, ...SHAPE },
      blocks: [{ id: "b-1", type: "image", content: "page:2", translation: "", status: "pending" }],
    });
    void store.getState().translate();
    await settle();
    expect(store.getState().blocks[0]).toMatchObject({
      status: "error",
      error: "第 2 页的图片要从原文件绘制，请重新选择原文件。",
    });
    expect(host.argsOf("render_document_page")).toEqual([]);
    expect(host.argsOf("stream_ai_completion")).toEqual([]);

    host.answer({ dialog_open_file: () => "/elsewhere/other.pdf", document_shape: () => ({ pages: 3, bytes: 9 }) });
    await store.getState().chooseOriginalFile();
    expect(messages).toEqual(["所选文件的大小（9 字节）与原文件（4096 字节）不同：这不是原来的文件。"]);
    expect(store.getState().pictureFile?.path).toBeNull();

    host.answer({ dialog_open_file: () => "/moved/book.pdf", document_shape: () => SHAPE });
    await store.getState().chooseOriginalFile();
    expect(store.getState().pictureFile).toEqual({ path: "/moved/book.pdf", ...SHAPE });
    store.getState().retranslate(0);
    await settle();
    expect(host.argsOf("render_document_page")).toEqual([{ path: "/moved/book.pdf", page: 2 }]);
    expect(sentImages()).toEqual([["cGFnZS2="]]);
  });

  it("a load while a page is drawn for a re-translation starts nothing", async () => {
    let draw: (picture: string) => void = () => {};
    host.answer({ render_document_page: () => new Promise((resolve) => (draw = resolve)) });
    const store = await loaded("[IMAGE_PAGE:1]");
    store.getState().retranslate(0);
    await settle();
    host.answer({ read_document_text: () => "Plain text." });
    await store.getState().loadDocument("/docs/other.txt");
    draw(pictureOfPage(1));
    await settle();
    expect(host.argsOf("stream_ai_completion")).toEqual([]);
    expect(store.getState().retranslatingId).toBeNull();
  });

  it("exports a bilingual document with every page drawn, one request at a time", async () => {
    const store = await loaded("[IMAGE_PAGE:1]\n[IMAGE_PAGE:2]");
    store.setState({
      blocks: store.getState().blocks.map((block) => ({ ...block, status: "done" as const, translation: "译" })),
    });
    let written = "";
    host.answer({
      dialog_save_file: () => "/out/Bilingual_book.md",
      write_text_file: (args) => {
        written = args?.contents as string;
        return null;
      },
    });
    await store.getState().exportDocument("bilingualMarkdown");
    await settle();
    expect(host.argsOf("render_document_page").map((args) => args?.page)).toEqual([1, 2]);
    expect(written).toContain(`](${pictureOfPage(1)})`);
    expect(written).toContain(`](${pictureOfPage(2)})`);
  });
});

describe("the page-side cache", () => {
  it("draws a page once while it is kept, shares a drawing under way, and keeps only a few", async () => {
    const [a, b] = await Promise.all([pagePicture("/f.pdf", 1), pagePicture("/f.pdf", 1)]);
    expect(a).toBe(pictureOfPage(1));
    expect(b).toBe(a);
    await pagePicture("/f.pdf", 1);
    expect(host.argsOf("render_document_page")).toHaveLength(1);
    for (let page = 2; page <= 40; page += 1) await pagePicture("/f.pdf", page);
    expect(keptPictures()).toBe(12);
    await pagePicture("/f.pdf", 1); // long gone: drawn again
    expect(host.argsOf("render_document_page")).toHaveLength(41);
  });

  it("names what tells a different file apart", () => {
    expect(shapeMismatch(SHAPE, SHAPE)).toBeNull();
    expect(shapeMismatch(SHAPE, { pages: 4, bytes: 4096 })).toBe("所选文件有 4 页，原文件有 3 页：这不是原来的文件。");
  });
});
