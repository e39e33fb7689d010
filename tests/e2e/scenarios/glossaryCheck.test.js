// A document run with an active glossary, in the real window against the
// scripted AI service: the block whose answer drops a term is marked with it,
// the header counts it, the list's filter shows it alone, and re-translating
// it sends the missing term first and takes the mark away.
import { test } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { closeApp, openApp, until, useDriver } from "../lib/harness.js";
import { translateButton } from "../lib/textWorkspace.js";
import { cards, paragraph, promptOf, statuses, useDocumentService } from "../lib/documentWorkspace.js";

const ctx = useDriver();
const service = useDocumentService(ctx);

const GLOSSARY = {
  state: {
    glossaries: [
      {
        id: "g1",
        name: "合同术语",
        terms: [
          { src: "party", tgt: "当事方" },
          { src: "contract", tgt: "合同" },
        ],
      },
    ],
    activeGlossaryId: "g1",
  },
  version: 0,
};

/** The header's counts as shown: {done, failed, "missing-terms", left}. */
const headerCounts = (app) =>
  app.executeScript(`return Object.fromEntries([...document.querySelectorAll("[data-run-status] [data-count]")]
    .map((count) => [count.dataset.count, count.textContent]))`);

test("a block whose answer drops a glossary term is marked, counted, filtered, and re-translated with that term first", async () => {
  await service.ready();
  const first = await openApp(ctx.driver);
  try {
    await first.executeScript("localStorage.setItem('glossary-storage', arguments[0])", JSON.stringify(GLOSSARY));
  } finally {
    await closeApp(first);
  }
  // Every source names the contract (see `paragraph`); the second answer leaves it out.
  const app = await service.open([
    { pieces: ["各当事方签署本", "合同。"] },
    { pieces: ["各方签署本协议。"] },
    { pieces: ["第三条款见", "合同。"] },
    { pieces: ["各方签署本合同。"] },
  ]);
  try {
    const sources = [`Each party signs. ${paragraph(1)}`, `The parties sign. ${paragraph(2)}`, paragraph(3)];
    await service.importDocument(app, service.writeText("terms.txt", sources.join("\n\n")), 3);
    assert.deepEqual(await headerCounts(app), { done: "已完成 0", failed: "失败 0", "missing-terms": "缺术语 0", left: "剩余 3" });

    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((status) => status === "done"), 15000);
    const marked = await app.findElements(By.css("article[data-missing-terms]"));
    assert.equal(marked.length, 1);
    const ids = await Promise.all((await app.findElements(By.css("article[data-block-id]"))).map((card) => card.getAttribute("data-block-id")));
    assert.equal(await marked[0].getAttribute("data-block-id"), ids[1]);
    assert.equal(await (await marked[0].findElement(By.css("div[data-missing-terms] p"))).getText(), "译文缺少术语：contract → 合同");
    await until("the header to count it", async () => (await headerCounts(app))["missing-terms"] === "缺术语 1", 3000);
    assert.deepEqual(await headerCounts(app), { done: "已完成 3", failed: "失败 0", "missing-terms": "缺术语 1", left: "剩余 0" });

    // The filter lists the marked block alone.
    await (await app.findElement(By.css("input[data-filter='missing-terms']"))).click();
    await until("the filtered list", async () => (await cards(app)).length === 1, 3000);
    assert.equal((await cards(app))[0].source, sources[1]);

    await (await app.findElement(By.xpath("//button[normalize-space(.)='按术语重新翻译']"))).click();
    await until("the re-translation to keep the term", async () => (await headerCounts(app))["missing-terms"] === "缺术语 0", 10000);
    const sent = await service.requests();
    assert.equal(sent.length, 4);
    assert.match(promptOf(sent[1]), /^\n<glossary>\n.*\n- party -> 当事方\n- contract -> 合同\n<\/glossary>\n/);
    assert.match(promptOf(sent[3]), /^\n<glossary>\n.*\n- contract -> 合同\n- party -> 当事方\n<\/glossary>\n/);
    assert.ok(promptOf(sent[3]).includes(sources[1]), promptOf(sent[3]));
    // Nothing misses a term now: the filtered list is empty and says so; turned off, every block is back.
    await until("the filtered list to empty", async () => (await cards(app)).length === 0, 3000);
    await app.findElement(By.xpath("//*[normalize-space(.)='没有缺少术语的段落']"));
    await (await app.findElement(By.css("input[data-filter='missing-terms']"))).click();
    await until("every card back", async () => (await cards(app)).length === 3, 3000);
    assert.deepEqual((await cards(app)).map((card) => card.translation), ["各当事方签署本合同。", "各方签署本合同。", "第三条款见合同。"]);
  } finally {
    await closeApp(app);
  }
});
