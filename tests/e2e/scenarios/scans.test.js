// A scanned PDF end to end: its pages are drawn by the host only as their
// cards come into view, each is sent to the service as a picture, and after a
// restart a page is drawn again only from the original file, chosen anew.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By } from "selenium-webdriver";
import { answerFileDialog, closeApp, until, useDriver } from "../lib/harness.js";
import { chatRequests, openWithChat, translateButton } from "../lib/textWorkspace.js";
import { cards, chooseTab, journalFolder, statuses, useDocumentService } from "../lib/documentWorkspace.js";

const MAKE_PDF = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..", "bench", "scan", "make_pdf.py");
const PAGES = 20;
const ctx = useDriver();
const service = useDocumentService(ctx);

const makeScan = (name, pages) => {
  const path = join(ctx.home.dir, name);
  execFileSync("python3", [MAKE_PDF, "scan", String(pages), path]);
  return path;
};
const pictureSent = (request) => JSON.parse(request.body).messages[0].content.find((part) => part.type === "image_url")?.image_url.url;
const NEEDS_FILE = (page) => `第 ${page} 页的图片要从原文件绘制，请重新选择原文件。`;

test("a scan's pages are drawn as they come into view and sent as pictures; after a restart only the original file draws them again", async () => {
  await service.ready();
  const ai = service.ai();
  rmSync(journalFolder(ctx), { recursive: true, force: true });
  const scan = makeScan("scan.pdf", PAGES);
  const other = makeScan("other.pdf", PAGES - 1);
  const replies = Array.from({ length: PAGES }, (_, i) => ({ pieces: [`第${i + 1}页译文。`] }));

  const first = await openWithChat(ctx.driver, ai, replies);
  try {
    await chooseTab(first, "文档翻译");
    await service.importDocument(first, scan, PAGES);
    await until("the first page's picture", async () => (await cards(first))[0].image !== null);
    const shown = await cards(first);
    assert.match(shown[0].image, /^data:image\/png;base64,iVBORw0KGgo/);
    assert.equal(shown.at(-1).image, null, "a page far out of view is not drawn");
    await first.executeScript("document.querySelectorAll('article[data-block-id]')[arguments[0]].scrollIntoView()", PAGES - 1);
    await until("the last page's picture once in view", async () => (await cards(first)).at(-1).image !== null);

    await (await translateButton(first)).click();
    await until("every block to be done", async () => (await statuses(first)).every((status) => status === "done"), 30000);
    const sent = (await chatRequests(ai)).map(pictureSent);
    assert.equal(sent.length, PAGES);
    assert.ok(sent.every((url) => /^data:image\/png;base64,iVBORw0KGgo/.test(url)), "every page goes as a picture");
    assert.equal(new Set(sent).size, PAGES, "each page its own picture");
    await until("the last page's picture", async () => (await cards(first)).at(-1).image !== null);
    assert.equal(sent.at(-1), (await cards(first)).at(-1).image, "the picture shown is the picture sent");
  } finally {
    await closeApp(first);
  }

  const app = await openWithChat(ctx.driver, ai, []);
  try {
    await chooseTab(app, "文档翻译");
    await until("the document to come back", async () => (await cards(app)).length === PAGES, 10000);
    const back = await cards(app);
    assert.deepEqual(back.map((card) => card.image), back.map(() => null));
    assert.equal(back[0].source, NEEDS_FILE(1));
    assert.equal(back[0].translation, "第1页译文。");

    await app.executeScript("window.__alerts = []; window.alert = (text) => window.__alerts.push(text);");
    const chooseFile = async (path) => {
      await (await app.findElement(By.xpath("//button[normalize-space(.)='选择原文件']"))).click();
      await answerFileDialog(ctx.display.display, "选择原文件", path);
    };
    await chooseFile(other);
    await until("the refusal", async () => (await app.executeScript("return window.__alerts.length")) === 1);
    assert.equal(
      await app.executeScript("return window.__alerts[0]"),
      `所选文件有 ${PAGES - 1} 页，原文件有 ${PAGES} 页：这不是原来的文件。`,
    );
    assert.equal((await cards(app))[0].source, NEEDS_FILE(1));

    await chooseFile(scan);
    await until("the first page drawn from the file chosen again", async () => (await cards(app))[0].image !== null);
    assert.match((await cards(app))[0].image, /^data:image\/png;base64,iVBORw0KGgo/);
  } finally {
    await closeApp(app);
  }
});
