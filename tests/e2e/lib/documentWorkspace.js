// The document workspace against the scripted AI service: a window manager
// for the file dialogs, the service shared by a file's scenarios, import
// through the dialog, and the cards as the user sees them.
import { after } from "node:test";
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { answerFileDialog, startWindowManager, until } from "./harness.js";
import { chatRequests, openWithChat, startServiceForHome } from "./textWorkspace.js";

/** Paragraph n (from 1): long enough that two never share a block. */
export const paragraph = (n) => `Paragraph ${n} of the contract.${" clause".repeat(90)}`;
export const promptOf = (request) => JSON.parse(request.body).messages[0].content;

/** Where the program keeps its document journals (XDG_DATA_HOME is the home's data/). */
export const journalFolder = (ctx) => join(ctx.home.dir, "data", "vellumbird", "jobs");

/** Clicks the tab labelled `label`. */
export async function chooseTab(app, label) {
  await (await app.findElement(By.xpath(`//*[@role='tab' and normalize-space(.)='${label}']`))).click();
}

/**
 * The service and window manager a file's document scenarios share: started
 * with the first scenario (the file's driver hooks must have run by then),
 * stopped after the last.
 */
export function useDocumentService(ctx) {
  let ai;
  let windowManager;
  after(async () => {
    await ai?.stop();
    await windowManager?.stop();
  });
  const setUp = async () => {
    if (ai) return;
    windowManager = await startWindowManager(ctx.display.display, ctx.home.dir);
    ai = await startServiceForHome(ctx.driver);
  };
  return {
    ai: () => ai,
    /** Starts the service and window manager, for scenarios that open the app themselves. */
    ready: setUp,
    requests: () => chatRequests(ai),
    /** Opens the app on the document tab with `replies` as the service's completion replies, in turn. */
    async open(replies) {
      await setUp();
      // A first start: no journal of an earlier scenario's document comes back.
      rmSync(journalFolder(ctx), { recursive: true, force: true });
      const app = await openWithChat(ctx.driver, ai, replies);
      await chooseTab(app, "文档翻译");
      await app.findElement(By.xpath("//*[normalize-space(.)='拖入文件开始翻译']"));
      return app;
    },
    /** Imports `path` through the import button and its dialog; resolves once `count` cards show. */
    async importDocument(app, path, count) {
      await importThroughDialog(app, ctx.display.display, path);
      await until(`${count} cards`, async () => (await cards(app)).length === count, 15000);
    },
    /** Writes `text` as a file named `name` in the home folder; returns its path. */
    writeText(name, text) {
      const path = join(ctx.home.dir, name);
      writeFileSync(path, text);
      return path;
    },
  };
}

const inEnglish = async (app) => (await app.executeScript("return document.documentElement.lang")) === "en";

/** Imports `path` through the import button and its dialog on `display`. */
export async function importThroughDialog(app, display, path) {
  // The button and the dialog's title speak the page's language.
  const label = (await inEnglish(app)) ? "Import a document" : "导入文档";
  await (await app.findElement(By.xpath(`//button[normalize-space(.)='${label}']`))).click();
  await answerFileDialog(display, label, path);
}

/** Opens the export button's menu and chooses the format labelled `label` ("译文 Markdown (.md)", ...). */
export async function chooseExport(app, label) {
  const exportLabel = (await inEnglish(app)) ? "Export" : "导出";
  await (await app.findElement(By.css(`button[aria-label='${exportLabel}']`))).click();
  await (await app.findElement(By.xpath(`//*[@role='menuitem' and normalize-space(.)='${label}']`))).click();
}

/** Every card as {status, source, image, translation, mark}. */
export const cards = (app) =>
  app.executeScript(`return [...document.querySelectorAll("article[data-block-id]")].map((card) => {
    const [source, target] = card.children;
    const image = source.querySelector("img");
    return {
      status: card.dataset.status,
      // A page still being drawn shows neither picture nor text.
      source: image ? null : source.querySelector("p")?.textContent ?? null,
      image: image ? image.getAttribute("src") : null,
      translation: target.querySelector(".markdown-body")?.textContent ?? "",
      mark: target.lastElementChild.textContent,
    };
  })`);
export const statuses = async (app) => (await cards(app)).map((card) => card.status);

/** Sets the service's "并行请求数" on the settings tab to `count`, then comes back to the document tab. */
export async function setParallelRequests(app, count) {
  await chooseTab(app, "设置");
  const select = await app.findElement(By.xpath("//label[.//span[normalize-space(.)='并行请求数']]//select"));
  await (await select.findElement(By.css(`option[value='${count}']`))).click();
  await until(`${count} parallel requests`, async () => (await select.getAttribute("value")) === String(count));
  await chooseTab(app, "文档翻译");
}
