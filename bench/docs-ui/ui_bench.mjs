// The document workspace on the real application (Xvfb, WebKitWebDriver, the
// scripted AI service): a document of 3,000 blocks, timed from the answer of
// the file dialog to the first painted list, then how many cards change for
// each streamed piece of a run. Prints figures; never fails on one.
//
//   VELLUMBIRD_BIN=/abs/path/vellumbird node ui_bench.mjs
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  answerFileDialog, closeApp, openApp, startDisplay, startDriver, startWindowManager, tempHome, until,
} from "../../tests/e2e/lib/harness.js";
import { startScriptedAiServer } from "../../tests/server/scripted_ai_server.mjs";

// BENCH_SMOKE=1: a small document and a short stream, a check that it runs and prints.
const SMOKE = process.env.BENCH_SMOKE === "1";
const BLOCKS = SMOKE ? 30 : 3000;
const PIECES = SMOKE ? 10 : 60;
const MODEL = "scripted-model";
const MODELS_REPLY = { json: { object: "list", data: [{ id: MODEL, object: "model" }] } };

const display = await startDisplay();
const home = tempHome();
const wm = await startWindowManager(display.display, home.dir);
const driver = await startDriver(display.display, home.dir);
const ai = await startScriptedAiServer({
  scenario: {
    routes: {
      "/v1/models": MODELS_REPLY,
      "/v1/chat/completions": { pieces: Array.from({ length: PIECES }, (_, i) => `片段${i} `), interval_ms: 40 },
    },
  },
});
let app;
try {
  const first = await openApp(driver);
  await first.executeScript("localStorage.setItem('app-config', arguments[0])", JSON.stringify({ state: { ollamaEndpoint: ai.url }, version: 0 }));
  await closeApp(first);

  app = await openApp(driver);
  await until("the model", async () => (await app.executeScript("return document.body.textContent")).includes(MODEL));
  await (await app.findElement({ xpath: "//*[@role='tab' and normalize-space(.)='文档翻译']" })).click();

  const paragraph = (n) => `第${n}段：本合同由双方共同签署，具有同等法律效力。Paragraph ${n} of the agreement, with its clauses.${" clause".repeat(70)}`;
  const path = join(home.dir, "long.txt");
  writeFileSync(path, Array.from({ length: BLOCKS }, (_, i) => paragraph(i + 1)).join("\n\n"));

  // In the page: the wall clock once the first card has been painted.
  await app.executeScript(`
    window.__painted = null;
    window.__named = null;
    const observer = new MutationObserver(() => {
      if (window.__named === null && document.body.textContent.includes("long.txt")) window.__named = Date.now();
      if (!document.querySelector("article[data-block-id]")) return;
      observer.disconnect();
      window.__committed = Date.now();
      requestAnimationFrame(() => setTimeout(() => (window.__painted = Date.now()), 0));
    });
    observer.observe(document.body, { childList: true, subtree: true });`);
  await (await app.findElement({ xpath: "//button[normalize-space(.)='导入文档']" })).click();
  await answerFileDialog(display.display, "导入文档", path);
  const answered = Date.now();
  await until("the painted list", async () => (await app.executeScript("return window.__painted")) !== null, 60000);
  const painted = await app.executeScript("return window.__painted");
  const named = await app.executeScript("return window.__named");
  const committed = await app.executeScript("return window.__committed");
  await until("every card", async () =>
    (await app.executeScript("return document.querySelectorAll('article[data-block-id]').length")) === BLOCKS, 60000);
  const allMounted = Date.now();

  // Per animation frame, the cards whose DOM changed while the first block streams.
  await app.executeScript(`
    window.__frames = [];
    let changed = new Set();
    new MutationObserver((records) => {
      for (const record of records) {
        const node = record.target.nodeType === 1 ? record.target : record.target.parentElement;
        const card = node && node.closest("article[data-block-id]");
        if (card) changed.add(card.dataset.blockId);
      }
    }).observe(document.querySelector("article[data-block-id]").parentElement, { childList: true, subtree: true, characterData: true, attributes: true });
    const tick = () => {
      if (changed.size > 0) window.__frames.push([changed.size, document.querySelector("article[data-block-id]").dataset.status]);
      changed = new Set();
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);`);
  await (await app.findElement({ xpath: "//button[normalize-space(.)='翻译']" })).click();
  await until("the first block to be done", async () =>
    (await app.executeScript("return document.querySelector('article[data-block-id]').dataset.status")) === "done", 30000);
  await (await app.findElement({ xpath: "//button[normalize-space(.)='停止']" })).click();
  const frames = await app.executeScript("return window.__frames");
  const streaming = frames.filter(([, status]) => status === "translating").map(([count]) => count);
  streaming.sort((a, b) => a - b);

  console.log(`Document workspace (bench/docs-ui), ${BLOCKS} blocks, real application on Xvfb`);
  console.log(`  dialog answered -> first painted list: ${painted - answered} ms (host read, blocks, first paint); all ${BLOCKS} cards mounted after ${allMounted - answered} ms (polled)`);
  console.log(`    of which the file name shown -> first painted list (read, chunking, rendering): ${painted - named} ms, of which the list in the page -> painted: ${painted - committed} ms`);
  console.log(`  cards changed per frame while block 1 streamed ${PIECES} pieces: median ${streaming[Math.floor(streaming.length / 2)] ?? "-"}, max ${streaming.at(-1) ?? "-"} over ${streaming.length} frames (target: 1)`);
} finally {
  if (app) await closeApp(app);
  await ai.stop();
  await driver.stop();
  await wm.stop();
  await display.stop();
  home.remove();
}
