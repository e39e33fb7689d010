// The document workspace on the real application (Xvfb, WebKitWebDriver, the
// scripted AI service): a document of 3,000 blocks, timed from the answer of
// the file dialog to the first painted list, with the longest task of the
// import (the first paint and what the load sets off), then how many cards
// change for each streamed piece of a run, then the whole run to its end: the
// page's longest tasks and the web process's memory. Prints figures; never
// fails on one.
//
//   VELLUMBIRD_BIN=/abs/path/vellumbird node ui_bench.mjs
//
// WebKitGTK reports no "longtask" entries, so a task is found as a gap in a
// MessageChannel loop that re-posts itself whenever the page's thread is free.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  answerFileDialog, closeApp, openApp, startDisplay, startDriver, startWindowManager, tempHome, until,
} from "../../tests/e2e/lib/harness.js";
import { startScriptedAiServer } from "../../tests/server/scripted_ai_server.mjs";
import { processMemory, programProcesses } from "../lib/memory.mjs";

// BENCH_SMOKE=1: a small document and a short stream, a check that it runs and prints.
const SMOKE = process.env.BENCH_SMOKE === "1";
const BLOCKS = SMOKE ? 30 : 3000;
const PIECES = SMOKE ? 10 : 60;
const MODEL = "scripted-model";
const MODELS_REPLY = { json: { object: "list", data: [{ id: MODEL, object: "model" }] } };
// Each block of the whole run: about as long as its source, in a few pieces.
const RUN_REPLY = { pieces: Array.from({ length: 8 }, (_, i) => `第${i}句：本条款的译文与原文长度相近，逐句对应。`), interval_ms: 1 };

/** RSS and PSS of the web process of the app started with `home` (its environment names it), in KiB. */
function webProcessMemory(home) {
  const web = programProcesses(home).find(({ comm }) => comm.startsWith("WebKitWebProces"));
  return web ? processMemory(web.pid) : null;
}

// Installed in the page before the run: every gap of 50 ms or more in a loop of
// posted messages (a task that held the thread), and the longest.
const TASK_PROBE = `
  const gaps = [];
  let last = performance.now();
  let running = true;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const now = performance.now();
    if (now - last >= 50) gaps.push(now - last);
    last = now;
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  window.__taskProbe = { stop() { running = false; return gaps; } };
`;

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
  // The import's tasks too: showing the document must not hold the page either.
  await app.executeScript(TASK_PROBE);
  await (await app.findElement({ xpath: "//button[normalize-space(.)='导入文档']" })).click();
  await answerFileDialog(display.display, "导入文档", path);
  const answered = Date.now();
  await until("the painted list", async () => (await app.executeScript("return window.__painted")) !== null, 60000);
  // What the load sets off after the first paint (the journal's first write) counts as the import's.
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const importGaps = await app.executeScript("return window.__taskProbe.stop()");
  const painted = await app.executeScript("return window.__painted");
  const named = await app.executeScript("return window.__named");
  const committed = await app.executeScript("return window.__committed");
  const cardsInPage = () => app.executeScript("return document.querySelectorAll('article[data-block-id]').length");
  const mountedAtLoad = await cardsInPage();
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
    }).observe(document.querySelector("[data-virtual-key]").parentElement, { childList: true, subtree: true, characterData: true, attributes: true });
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
  await until("the run to stop", async () =>
    (await app.findElements({ xpath: "//button[normalize-space(.)='继续']" })).length === 1, 10000);

  // The whole run, from block 2 to the end, with the web process's memory sampled.
  await ai.setScenario({ routes: { "/v1/models": MODELS_REPLY, "/v1/chat/completions": RUN_REPLY } });
  await app.executeScript(TASK_PROBE);
  const memory = { start: webProcessMemory(home.dir), peak: { rss: 0, pss: 0 }, end: null };
  const sampler = setInterval(() => {
    const now = webProcessMemory(home.dir);
    if (now) memory.peak = { rss: Math.max(memory.peak.rss, now.rss), pss: Math.max(memory.peak.pss, now.pss) };
  }, 250);
  const runStarted = Date.now();
  await (await app.findElement({ xpath: "//button[normalize-space(.)='继续']" })).click();
  const left = () => app.executeScript("return document.querySelector('[data-count=left] .tabular-nums')?.textContent ?? null");
  await until("the run to end", async () =>
    (await left()) === "0" && (await app.findElements({ xpath: "//button[normalize-space(.)='翻译']" })).length === 1, 30 * 60000);
  const runEnded = Date.now();
  // What the end of a run sets off (the journal, the counts) is in the figures too.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  clearInterval(sampler);
  memory.end = webProcessMemory(home.dir);
  if (memory.end) memory.peak = { rss: Math.max(memory.peak.rss, memory.end.rss), pss: Math.max(memory.peak.pss, memory.end.pss) };
  const gaps = await app.executeScript("return window.__taskProbe.stop()");
  const done = await app.executeScript("return document.querySelector('[data-count=done] .tabular-nums')?.textContent ?? null");
  const mountedAtEnd = await cardsInPage();
  const mib = (kib) => (kib === null ? "-" : (kib / 1024).toFixed(0));

  console.log(`Document workspace (bench/docs-ui), ${BLOCKS} blocks, real application on Xvfb`);
  console.log(`  dialog answered -> first painted list: ${painted - answered} ms (host read, blocks, first paint); cards in the page: ${mountedAtLoad} of ${BLOCKS}`);
  console.log(`    of which the file name shown -> first painted list (read, chunking, rendering): ${painted - named} ms, of which the list in the page -> painted: ${painted - committed} ms`);
  console.log(`  the import's longest task: ${Math.round(Math.max(0, ...importGaps))} ms; tasks over 50 ms: ${importGaps.length}, over 200 ms: ${importGaps.filter((gap) => gap > 200).length}`);
  console.log(`  cards changed per frame while block 1 streamed ${PIECES} pieces: median ${streaming[Math.floor(streaming.length / 2)] ?? "-"}, max ${streaming.at(-1) ?? "-"} over ${streaming.length} frames (target: 1)`);
  console.log(`Whole run of blocks 2-${BLOCKS} (${RUN_REPLY.pieces.length} pieces each), to 3 s after its end`);
  console.log(`  wall time: ${((runEnded - runStarted) / 1000).toFixed(1)} s (${((runEnded - runStarted) / (BLOCKS - 1)).toFixed(1)} ms per block); blocks done: ${done} of ${BLOCKS}; cards in the page at the end: ${mountedAtEnd}`);
  console.log(`  longest task: ${Math.round(Math.max(0, ...gaps))} ms; tasks over 50 ms: ${gaps.length}, over 200 ms: ${gaps.filter((gap) => gap > 200).length} (target: none over 200 ms)`);
  for (const kind of ["rss", "pss"]) {
    const [start, peak, end] = [memory.start?.[kind] ?? null, memory.peak[kind], memory.end?.[kind] ?? null];
    console.log(`  web process ${kind.toUpperCase()} (MiB): start ${mib(start)}, peak ${mib(peak)}, end ${mib(end)}; end/start ${start && end ? (end / start).toFixed(2) : "-"}${kind === "rss" ? " (target: at most 1.20)" : ""}`);
  }
} finally {
  if (app) await closeApp(app);
  await ai.stop();
  await driver.stop();
  await wm.stop();
  await display.stop();
  home.remove();
}
