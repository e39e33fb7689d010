// A document far longer than the window: only the cards near the viewport are
// in the page, scrolling reaches its last block, and a run started while the
// list shows the end brings its block into view and fills the cards in order.
import { test } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { answerFileDialog, closeApp, until, useDriver } from "../lib/harness.js";
import { buttonText, translateButton } from "../lib/textWorkspace.js";
import { cards, paragraph, promptOf, useDocumentService } from "../lib/documentWorkspace.js";

const BLOCKS = 1200;
// Cards a 1280×800 window shows, with the room above and below that is mounted too, and to spare.
const MOST_CARDS = 30;

const ctx = useDriver();
const service = useDocumentService(ctx);

/** The numbers of the cards in the page, in page order, and whether the one of `block` is inside the list's viewport. */
const mounted = (app, block = 0) =>
  app.executeScript(
    `const list = document.querySelector("article[data-block-id]")?.closest(".overflow-y-auto");
     const numbers = [...document.querySelectorAll("article[data-block-id] .tabular-nums")].map((n) => Number(n.textContent));
     const card = [...document.querySelectorAll("article[data-block-id]")].find((a) => a.querySelector(".tabular-nums").textContent === String(arguments[0]));
     const view = list?.getBoundingClientRect();
     const box = card?.getBoundingClientRect();
     return { numbers, inView: !!box && box.top >= view.top && box.bottom <= view.bottom };`,
    block,
  );

test(`a ${BLOCKS}-block document keeps few cards in the page, scrolls to its end, and runs in order`, async () => {
  const slow = { pieces: Array.from({ length: 40 }, (_, i) => `四-${i} `), interval_ms: 200 };
  const app = await service.open([{ pieces: ["第一块", "译文。"] }, { pieces: ["第二块译文。"] }, { pieces: ["第三块译文。"] }, slow]);
  try {
    const path = service.writeText("long.txt", Array.from({ length: BLOCKS }, (_, i) => paragraph(i + 1)).join("\n\n"));
    await (await app.findElement(By.xpath("//button[normalize-space(.)='导入文档']"))).click();
    await answerFileDialog(ctx.display.display, "导入文档", path);
    await until("the blocks to be counted", async () =>
      (await app.executeScript("return document.querySelector('[data-count=left] .tabular-nums')?.textContent")) === String(BLOCKS), 30000);

    const atTop = await mounted(app);
    assert.ok(atTop.numbers.length > 0 && atTop.numbers.length <= MOST_CARDS, `cards in the page: ${atTop.numbers.length}`);
    assert.deepEqual(atTop.numbers, atTop.numbers.map((_, i) => i + 1));

    // Heights are measured as cards show, so the end moves while the list is scrolled: scroll until it stays.
    await until("the last block on screen", async () => {
      await app.executeScript(`const list = document.querySelector("article[data-block-id]").closest(".overflow-y-auto");
        list.scrollTop = list.scrollHeight;`);
      return (await mounted(app, BLOCKS)).inView;
    }, 20000);
    const atEnd = await mounted(app, BLOCKS);
    assert.ok(atEnd.numbers.length <= MOST_CARDS, `cards in the page: ${atEnd.numbers.length}`);
    assert.equal(atEnd.numbers.at(-1), BLOCKS);
    assert.deepEqual(atEnd.numbers, atEnd.numbers.map((_, i) => BLOCKS - atEnd.numbers.length + 1 + i));

    // The run starts at block 1, a long way above: its cards come into view and fill in order.
    await (await translateButton(app)).click();
    await until("block 4 to stream in view", async () => {
      const shown = await cards(app);
      return shown[3]?.translation.includes("四-1") && (await mounted(app, 4)).inView;
    }, 20000);
    const shown = await cards(app);
    assert.deepEqual(shown.slice(0, 4).map((card) => card.status), ["done", "done", "done", "translating"]);
    assert.deepEqual(shown.slice(0, 3).map((card) => card.translation), ["第一块译文。", "第二块译文。", "第三块译文。"]);
    assert.deepEqual(shown.slice(0, 4).map((card) => card.source), [1, 2, 3, 4].map(paragraph));
    const prompts = (await service.requests()).map(promptOf);
    assert.equal(prompts.length, 4);
    prompts.forEach((prompt, i) => assert.ok(prompt.includes(paragraph(i + 1)), `request ${i + 1} carries block ${i + 1}`));
    assert.ok((await mounted(app)).numbers.length <= MOST_CARDS);

    await (await translateButton(app)).click();
    await until("the run to stop", async () => (await buttonText(app)) === "继续", 5000);
  } finally {
    await closeApp(app);
  }
});
