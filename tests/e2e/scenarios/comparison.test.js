// The comparison reader on a real translation: rows paired line by line when
// both sides have as many, the two texts unpaired side by side otherwise, the
// search that narrows them, and the ways the dialog closes.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { By, Key } from "selenium-webdriver";
import { closeApp, replaceText, useDriver, until } from "../lib/harness.js";
import {
  openWithChat, outputAction, startServiceForHome, textArea, translateAndWait, typeInput,
} from "../lib/textWorkspace.js";

const ctx = useDriver();
let ai;
after(async () => {
  await ai?.stop();
});

// Four lines worth a row among blank ones and lines of white space only
// (ideographic and no-break spaces too), against a translation of four.
const SOURCE = [
  "Le premier paragraphe.",
  "",
  "\u3000\u00a0 ",
  "  Deuxième paragraphe sur l'école.",
  "Troisième : Ulysse rentre chez lui.",
  "Quatrième ligne : pas d'ÉCOLE ici.",
].join("\n");
const ANSWER = [
  "The first paragraph.\n\n",
  "Second paragraph, about the ÉCOLE.\n",
  " \n",
  "Third: ΟΔΥΣΣΕΥΣ returns home.\u00a0\n",
  "Fourth line: nothing here.",
];

const dialog = (app) => app.findElement(By.xpath("//div[@role='dialog'][.//h3[normalize-space(.)='对照阅读模式']]"));
const isOpen = async (app) => (await app.findElements(By.xpath("//h3[normalize-space(.)='对照阅读模式']"))).length > 0;
const searchField = (app) => app.findElement(By.css("input[placeholder='搜索原文或译文关键词...']"));

/** What the reader shows: its rows (label and line of each side), the badge and the footer. */
async function readerView(app) {
  return app.executeScript(`
    const dialog = arguments[0];
    const cell = (element) => {
      const [label, ...rest] = element.innerText.split("\\n");
      return { label: label.trim(), line: rest.join("\\n").trim(), waiting: element.querySelector("[aria-label='等待译文'], .loading") !== null };
    };
    const rows = [...dialog.querySelectorAll("li")].map((li) => {
      const [left, right] = li.children;
      return { src: cell(left), tgt: cell(right) };
    });
    const badge = [...dialog.querySelectorAll("header .badge")].map((b) => b.textContent.trim());
    const footer = dialog.querySelector("footer").innerText.replace(/\\s+/g, " ").trim();
    const empty = dialog.innerText.includes("没有找到相关匹配内容");
    return { rows, badge, footer, empty };`, await dialog(app));
}

const search = async (app, query) => replaceText(await searchField(app), query);

const row = (n, src, tgt) => ({
  src: { label: `原文 #${n}`, line: src, waiting: false },
  tgt: { label: `结果 #${n}`, line: tgt, waiting: tgt === "" },
});

test("the reader pairs the lines, filters them by Unicode lower case and renumbers the shown rows", async () => {
  ai = await startServiceForHome(ctx.driver);
  const app = await openWithChat(ctx.driver, ai, { pieces: ANSWER, interval_ms: 50 });
  try {
    await typeInput(app, SOURCE);
    await translateAndWait(app);
    await outputAction(app, "对照阅读");
    await until("the reader to open", () => isOpen(app), 5000);

    const all = [
      row(1, "Le premier paragraphe.", "The first paragraph."),
      row(2, "Deuxième paragraphe sur l'école.", "Second paragraph, about the ÉCOLE."),
      row(3, "Troisième : Ulysse rentre chez lui.", "Third: ΟΔΥΣΣΕΥΣ returns home."),
      row(4, "Quatrième ligne : pas d'ÉCOLE ici.", "Fourth line: nothing here."),
    ];
    assert.deepEqual(await readerView(app), { rows: all, badge: [], footer: "合计段落: 4 对照模式已启用", empty: false });

    // Rows 2 and 4 match, on either side and in either case; they are shown as 1 and 2.
    const cases = [
      ["école", [row(1, all[1].src.line, all[1].tgt.line), row(2, all[3].src.line, all[3].tgt.line)]],
      // Greek capitals lower-case with a final sigma at the word's end.
      ["οδυσσευς", [row(1, all[2].src.line, all[2].tgt.line)]],
      ["ΟΔΥΣΣΕΥΣ RETURNS", [row(1, all[2].src.line, all[2].tgt.line)]],
      // The query is not trimmed: two blanks before "premier" occur nowhere.
      ["  premier", []],
    ];
    for (const [query, rows] of cases) {
      await search(app, query);
      const view = await readerView(app);
      assert.deepEqual(view.rows, rows, query);
      assert.deepEqual(view.badge, [`${rows.length} 匹配`], query);
      assert.equal(view.footer, `合计段落: 4 筛选结果: ${rows.length} 对照模式已启用`, query);
      assert.equal(view.empty, rows.length === 0, query);
    }
    await search(app, "");
    assert.deepEqual(await readerView(app), { rows: all, badge: [], footer: "合计段落: 4 对照模式已启用", empty: false });
  } finally {
    await closeApp(app);
  }
});

test("Escape and the close button close the reader, a click outside does not, and the query survives reopening", async () => {
  const app = await openWithChat(ctx.driver, ai, { pieces: ANSWER, interval_ms: 20 });
  try {
    await typeInput(app, SOURCE);
    await translateAndWait(app);
    await outputAction(app, "对照阅读");
    await until("the reader to open", () => isOpen(app), 5000);
    await search(app, "école");

    // A click on the dimmed area beside the dialog box leaves it open.
    const box = await (await dialog(app)).findElement(By.css(".modal-box"));
    const { x } = await box.getRect();
    assert.ok(x > 20, `the box leaves room beside it: x=${x}`);
    await app.actions().move({ origin: "viewport", x: Math.floor(x / 2), y: 400 }).click().perform();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await isOpen(app), true, "a click outside keeps the reader open");

    await (await searchField(app)).sendKeys(Key.ESCAPE);
    await until("Escape to close the reader", async () => !(await isOpen(app)), 5000);

    await outputAction(app, "对照阅读");
    await until("the reader to open again", () => isOpen(app), 5000);
    assert.equal(await (await searchField(app)).getAttribute("value"), "école");
    assert.equal((await readerView(app)).rows.length, 2);

    const close = await (await dialog(app)).findElement(By.css("header button"));
    await close.click();
    await until("the close button to close the reader", async () => !(await isOpen(app)), 5000);
    // The reader only read the two texts.
    assert.equal(await (await textArea(app)).getAttribute("value"), SOURCE);
  } finally {
    await closeApp(app);
  }
});

test("while a translation streams, target lines fill the rows and the waiting rows show the dots", async () => {
  const slow = ["First.\n", "Second.\n", "Third.\n"];
  const app = await openWithChat(ctx.driver, ai, { pieces: slow, interval_ms: 900 });
  try {
    await typeInput(app, "Un.\nDeux.\nTrois.");
    const button = await app.findElement(By.xpath("//button[normalize-space(.)='翻译']"));
    await button.click();
    await until("the first line of the answer", async () =>
      (await app.executeScript("return document.body.innerText")).includes("First."), 10000);
    await outputAction(app, "对照阅读");
    await until("the reader to open", () => isOpen(app), 5000);
    const early = (await readerView(app)).rows;
    assert.equal(early.length, 3);
    assert.equal(early[0].tgt.line, "First.");
    assert.ok(early[2].tgt.waiting, "the last row still waits");
    await until("every row to be filled", async () => (await readerView(app)).rows.every((r) => !r.tgt.waiting), 10000);
    assert.deepEqual((await readerView(app)).rows.map((r) => r.tgt.line), ["First.", "Second.", "Third."]);
  } finally {
    await closeApp(app);
  }
});

test("a finished translation with another number of paragraphs is shown unpaired, whole on each side, and the reader says so", async () => {
  const app = await openWithChat(ctx.driver, ai, { pieces: ["One.\n", "Two, ", "and a half.\n", "Three."], interval_ms: 20 });
  try {
    await typeInput(app, "Un.\nDeux et demi.");
    await translateAndWait(app);
    await outputAction(app, "对照阅读");
    await until("the reader to open", () => isOpen(app), 5000);
    const view = await app.executeScript(`
      const dialog = arguments[0];
      const column = (side) => [...dialog.querySelectorAll("[data-side='" + side + "'] p")].map((p) => p.textContent);
      return {
        note: dialog.querySelector("[role='note']")?.textContent ?? null,
        rows: dialog.querySelectorAll("li").length,
        source: column("source"),
        target: column("target"),
        footer: dialog.querySelector("footer").innerText.replace(/\\s+/g, " ").trim(),
      };`, await dialog(app));
    assert.deepEqual(view, {
      note: "原文 2 段，译文 3 段，段落数不同，无法逐段对照：两边全文并排显示，未配对。",
      rows: 0,
      source: ["Un.", "Deux et demi."],
      target: ["One.", "Two, and a half.", "Three."],
      footer: "合计段落: 原文 2 / 译文 3 对照模式已启用",
    });
  } finally {
    await closeApp(app);
  }
});
