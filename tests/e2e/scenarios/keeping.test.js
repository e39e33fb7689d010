// Nothing the user made is lost by the way: visits to other tabs keep both
// workspaces and let a run go on, a text translation asks before it pauses a
// document run (which then continues where it stopped), a partial export asks
// how to write the missing blocks, and a cleared document can be restored.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { answerFileDialog, closeApp, sleep, until, useDriver } from "../lib/harness.js";
import { buttonText, outputText, textArea, translateButton, typeInput } from "../lib/textWorkspace.js";
import { cards, chooseExport, chooseTab, paragraph, promptOf, statuses, useDocumentService } from "../lib/documentWorkspace.js";

const ctx = useDriver();
const service = useDocumentService(ctx);

const slow = (tag, count = 20, interval_ms = 200) => ({
  pieces: Array.from({ length: count }, (_, i) => `${tag}-${i} `),
  interval_ms,
});
const document = (n) => Array.from({ length: n }, (_, i) => paragraph(i + 1)).join("\n\n");
const runMark = (app) =>
  app.executeScript("const mark = document.querySelector('[data-run-progress]'); return mark ? mark.textContent : null");
const dialogButton = (app, label) =>
  app.findElement(By.xpath(`//div[@role='dialog']//button[normalize-space(.)='${label}']`));
const dialogText = async (app) => (await app.findElement(By.css("div[role='dialog'] .modal-box"))).getText();

test("a visit to another tab mid-run finds the document and the run still going, its progress on the tab, and it finishes", async () => {
  const app = await service.open([{ pieces: ["一译。"] }, slow("二"), { pieces: ["三译。"] }, { pieces: ["四译。"] }]);
  try {
    await service.importDocument(app, service.writeText("visit.txt", document(4)), 4);
    await (await translateButton(app)).click();
    await until("block 2 to stream", async () => (await cards(app))[1].translation.includes("二-1"), 15000);
    await chooseTab(app, "设置");
    await until("the settings view", async () => (await cards(app)).length === 0, 5000);
    assert.equal(await runMark(app), "1/4");
    await sleep(3000);
    // The run goes on without its view, to the end.
    await until("the run to finish behind the settings", async () => (await runMark(app)) === null, 15000);
    await chooseTab(app, "文档翻译");
    await until("every block to be done", async () => (await statuses(app)).every((s) => s === "done"), 15000);
    const done = await cards(app);
    assert.deepEqual(done.map((card) => card.source), [1, 2, 3, 4].map(paragraph));
    assert.equal(done[0].translation, "一译。");
    assert.ok(done[1].translation.startsWith("二-0 二-1") && done[1].translation.includes("二-19"), done[1].translation);
    assert.deepEqual(done.slice(2).map((card) => card.translation), ["三译。", "四译。"]);
    assert.equal(await buttonText(app), "翻译");
    assert.equal((await service.requests()).length, 4);
  } finally {
    await closeApp(app);
  }
});

test("leaving the text tab keeps the input and the output, and a running translation finishes meanwhile", async () => {
  const app = await service.open([slow("译", 15, 150)]);
  try {
    await chooseTab(app, "文本翻译");
    await typeInput(app, "Hello there");
    await (await translateButton(app)).click();
    await until("the answer to begin", async () => ((await outputText(app)) ?? "").includes("译-1"), 10000);
    await chooseTab(app, "设置");
    await until("the spinner on the text tab", async () => (await runMark(app)) === "", 5000);
    await sleep(3000);
    await chooseTab(app, "文本翻译");
    assert.equal(await (await textArea(app)).getAttribute("value"), "Hello there");
    await until("the run to end", async () => (await buttonText(app)) === "翻译", 10000);
    assert.ok((await outputText(app)).includes("译-14"), await outputText(app));
    assert.equal((await service.requests()).length, 1);
  } finally {
    await closeApp(app);
  }
});

test("a text translation during a document run asks, pauses the run, and the run continues where it stopped", async () => {
  const app = await service.open([
    { pieces: ["一译。"] },
    slow("二", 40, 250),
    { pieces: ["Hello 的译文"] },
    { pieces: ["二译。"] },
    { pieces: ["三译。"] },
  ]);
  try {
    await service.importDocument(app, service.writeText("pause.txt", document(3)), 3);
    await (await translateButton(app)).click();
    await until("block 2 to stream", async () => (await cards(app))[1].translation.includes("二-1"), 15000);

    await chooseTab(app, "文本翻译");
    await typeInput(app, "Hello");
    await (await translateButton(app)).click();
    await until("the question", async () => (await dialogText(app)).includes("文档正在翻译"), 5000);
    assert.equal((await service.requests()).length, 2, "nothing starts before the user answers");
    await (await dialogButton(app, "暂停文档并翻译")).click();
    await until("the text's answer", async () => (await outputText(app)) === "Hello 的译文" && (await buttonText(app)) === "翻译", 10000);
    const paused = await service.requests();
    assert.equal(paused.length, 3);
    assert.equal(paused[1].client_closed, true);

    await chooseTab(app, "文档翻译");
    assert.equal(await buttonText(app), "继续");
    assert.deepEqual(await statuses(app), ["done", "translating", "pending"]);
    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((s) => s === "done"), 15000);
    const sent = await service.requests();
    assert.equal(sent.length, 5);
    assert.ok(promptOf(sent[3]).startsWith("[Previous Context]: ...一译。\n\n") && promptOf(sent[3]).includes(paragraph(2)));
    assert.deepEqual((await cards(app)).map((card) => card.translation), ["一译。", "二译。", "三译。"]);
  } finally {
    await closeApp(app);
  }
});

test("the comparison reader puts each block beside its own translation, however many paragraphs it has", async () => {
  const app = await service.open([{ pieces: ["甲一。\n\n", "甲二。"] }, { pieces: ["乙。"] }, { pieces: ["丙一。\n丙二。"] }]);
  try {
    await service.importDocument(app, service.writeText("pairs.txt", document(3)), 3);
    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((s) => s === "done"), 15000);
    await (await app.findElement(By.css("button[aria-label='对照阅读']"))).click();
    const view = await app.executeScript(`
      const dialog = document.querySelector("div[role='dialog']");
      const rows = [...dialog.querySelectorAll("li")].map((li) => [...li.children].map((cell) => cell.querySelector("p").textContent));
      return { rows, footer: dialog.querySelector("footer").innerText.replace(/\\s+/g, " ").trim() };`);
    assert.deepEqual(view.rows, [
      [paragraph(1), "甲一。\n\n甲二。"],
      [paragraph(2), "乙。"],
      [paragraph(3), "丙一。\n丙二。"],
    ]);
    assert.equal(view.footer, "合计段落: 3 对照模式已启用");
  } finally {
    await closeApp(app);
  }
});

test("exporting a stopped run asks first, then marks each missing block by name, or writes only what is translated", async () => {
  const app = await service.open([{ pieces: ["一译。"] }, slow("二", 40, 250)]);
  try {
    await service.importDocument(app, service.writeText("partial.txt", document(4)), 4);
    await (await translateButton(app)).click();
    await until("block 2 to stream", async () => (await cards(app))[1].translation.includes("二-1"), 15000);
    await (await translateButton(app)).click();
    await until("the run to stop", async () => (await buttonText(app)) === "继续", 5000);

    const exportAs = async (choice, name) => {
      const target = join(ctx.home.dir, name);
      await chooseExport(app, "译文 Markdown (.md)");
      await until("the question", async () => (await dialogText(app)).includes("共 4 段中有 3 段没有译文"), 5000);
      await (await dialogButton(app, choice)).click();
      await answerFileDialog(ctx.display.display, "保存文件", target);
      await until("the exported file", async () => existsSync(target), 10000);
      return readFileSync(target, "utf8");
    };
    const head = (n) => `${paragraph(n).slice(0, 40)}…`;
    assert.equal(
      await exportAs("标记缺失段落", "marked.md"),
      ["一译。", `[第 2 段翻译未完成：${head(2)}]`, `[第 3 段未翻译：${head(3)}]`, `[第 4 段未翻译：${head(4)}]`].join("\n\n"),
    );
    assert.equal(await exportAs("只导出已译部分", "translated.md"), "一译。");

    // Going back writes nothing.
    await chooseExport(app, "双语对照 Word (.docx)");
    await (await dialogButton(app, "返回")).click();
    await until("the question to close", async () => (await app.findElements(By.css("div[role='dialog']"))).length === 0, 5000);
  } finally {
    await closeApp(app);
  }
});

test("the bin asks first with the number of translated blocks, and the cleared document comes back to be continued", async () => {
  const app = await service.open([{ pieces: ["一译。"] }, { pieces: ["二译。"] }, slow("三", 40, 250), { pieces: ["三译。"] }]);
  try {
    await service.importDocument(app, service.writeText("discard.txt", document(3)), 3);
    await (await translateButton(app)).click();
    await until("block 3 to stream", async () => (await cards(app))[2].translation.includes("三-1"), 15000);

    await (await app.findElement(By.css("button[aria-label='清空']"))).click();
    await until("the question", async () => (await dialogText(app)).includes("将清空“discard.txt”及其 2 段译文（共 3 段）"), 5000);
    await (await dialogButton(app, "取消")).click();
    assert.equal((await cards(app)).length, 3, "cancelling keeps the document");

    await (await app.findElement(By.css("button[aria-label='清空']"))).click();
    await (await dialogButton(app, "清空")).click();
    await until("the empty view", async () => (await cards(app)).length === 0, 5000);
    await until("the run to be stopped", async () => (await service.requests())[2]?.client_closed === true, 5000);
    const notice = await app.findElement(By.css("[data-discarded]"));
    assert.ok((await notice.getText()).includes("已清空“discard.txt”（2/3 段已译）"), await notice.getText());

    await (await app.findElement(By.xpath("//button[normalize-space(.)='恢复']"))).click();
    await until("the cards back", async () => (await cards(app)).length === 3, 5000);
    assert.deepEqual(await statuses(app), ["done", "done", "translating"]);
    assert.deepEqual((await cards(app)).slice(0, 2).map((card) => card.translation), ["一译。", "二译。"]);
    await app.findElement(By.xpath("//button[normalize-space(.)='discard.txt']"));

    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((s) => s === "done"), 15000);
    const sent = await service.requests();
    assert.equal(sent.length, 4, "the restored run resumes at block 3");
    assert.ok(promptOf(sent[3]).startsWith("[Previous Context]: ...二译。\n\n") && promptOf(sent[3]).includes(paragraph(3)));
  } finally {
    await closeApp(app);
  }
});
