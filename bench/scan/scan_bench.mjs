// A long scanned PDF in the real application (Xvfb, WebKitWebDriver, the
// scripted AI service): from the answer of the file dialog to the first card
// and to the first page picture shown, then a run over the first blocks, with
// the resident memory of every process of the program (the host and its web
// processes) sampled throughout. Prints figures; never fails on one.
//
//   VELLUMBIRD_BIN=/abs/path/vellumbird node scan_bench.mjs SCAN.pdf PAGES [KIND]
import {
  answerFileDialog, closeApp, openApp, startDisplay, startDriver, startWindowManager, tempHome, until,
} from "../../tests/e2e/lib/harness.js";
import { startScriptedAiServer } from "../../tests/server/scripted_ai_server.mjs";
import { programMemory } from "../lib/memory.mjs";

const [scan, pageCount, kind] = [process.argv[2], Number(process.argv[3]), process.argv[4]];
const SMOKE = process.env.BENCH_SMOKE === "1";
const TRANSLATED = SMOKE ? 3 : 30;
const MODEL = "scripted-vision-model";

const display = await startDisplay();
const home = tempHome();
const wm = await startWindowManager(display.display, home.dir);
const driver = await startDriver(display.display, home.dir);
const ai = await startScriptedAiServer({
  scenario: {
    routes: {
      "/v1/models": { json: { object: "list", data: [{ id: MODEL, object: "model" }] } },
      "/v1/chat/completions": { pieces: ["扫描页", "的译文。"], interval_ms: 20 },
    },
  },
});

// The program's processes: those started with this run's own data folder.
const marker = `XDG_DATA_HOME=${home.dir}/data\0`;
let peak = { rss: 0, pss: 0, each: {} };
let peakPss = 0;
const peakOf = {};
const sampler = setInterval(() => {
  const now = programMemory(marker);
  if (now.rss > peak.rss) peak = now;
  peakPss = Math.max(peakPss, now.pss);
  for (const [name, { rss, pss }] of Object.entries(now.each)) {
    peakOf[name] = { rss: Math.max(peakOf[name]?.rss ?? 0, rss), pss: Math.max(peakOf[name]?.pss ?? 0, pss) };
  }
}, 100);

let app;
try {
  const first = await openApp(driver);
  await first.executeScript("localStorage.setItem('app-config', arguments[0])", JSON.stringify({ state: { ollamaEndpoint: ai.url }, version: 0 }));
  await closeApp(first);
  app = await openApp(driver);
  await until("the model", async () => (await app.executeScript("return document.body.textContent")).includes(MODEL));
  await (await app.findElement({ xpath: "//*[@role='tab' and normalize-space(.)='文档翻译']" })).click();
  const idle = programMemory(marker);

  await app.executeScript(`
    window.__card = null;
    window.__picture = null;
    const observer = new MutationObserver(() => {
      if (window.__card === null && document.querySelector("article[data-block-id]")) window.__card = Date.now();
      if (document.querySelector("article[data-block-id] img[src^='data:image/png']")) {
        window.__picture = Date.now();
        observer.disconnect();
      }
    });
    observer.observe(document.body, { childList: true, subtree: true, attributes: true });`);
  await (await app.findElement({ xpath: "//button[normalize-space(.)='导入文档']" })).click();
  await answerFileDialog(display.display, "导入文档", scan);
  const answered = Date.now();
  await until("the first page picture", async () => (await app.executeScript("return window.__picture")) !== null, 120000);
  const card = await app.executeScript("return window.__card");
  const picture = await app.executeScript("return window.__picture");
  const cards = await app.executeScript("return document.querySelectorAll('article[data-block-id]').length"); // mounted ones
  const loadedPeak = peak.rss;

  const started = Date.now();
  await (await app.findElement({ xpath: "//button[normalize-space(.)='翻译']" })).click();
  // The list mounts only the cards near the screen: the top bar's count of done blocks covers the whole document.
  const done = async () =>
    Number(await app.executeScript("return document.querySelector('[data-count=done] .tabular-nums')?.textContent ?? '0'"));
  await until(`${TRANSLATED} blocks translated`, async () => (await done()) >= TRANSLATED, 300000);
  const translated = await done();
  const ranFor = Date.now() - started;
  await (await app.findElement({ xpath: "//button[normalize-space(.)='停止']" })).click();
  clearInterval(sampler);

  const mb = (n) => `${Math.round(n)} MB`;
  console.log(`Scanned PDF in the window (bench/scan), ${pageCount} pages without text${kind ? ` (${kind})` : ""}, ${cards} cards mounted at the first picture`);
  console.log(`  dialog answered -> first card shown: ${card - answered} ms; -> first page picture shown: ${picture - answered} ms`);
  console.log(`  ${translated} blocks translated (a picture each) in ${ranFor} ms`);
  const both = ({ rss, pss }) => `RSS ${mb(rss)} (PSS ${mb(pss)})`;
  const split = ({ anon, file, shmem }) => `anon ${mb(anon)} / file ${mb(file)} / shmem ${mb(shmem)}`;
  console.log(`  peak RSS, all the program's processes: ${mb(peak.rss)} (target: under 600 MB); PSS at that moment ${mb(peak.pss)}, peak PSS ${mb(peakPss)}`);
  console.log(`    idle before the load: ${both(idle)}; peak RSS up to the first picture ${mb(loadedPeak)}`);
  console.log(`    idle, each process: ${Object.entries(idle.each).map(([name, m]) => `${name} ${both(m)}, ${split(m)}`).join("; ")}`);
  console.log(`    at the RSS peak: ${Object.entries(peak.each).map(([name, m]) => `${name} ${both(m)}`).join(", ")}`);
  console.log(`    each process's own peak: ${Object.entries(peakOf).map(([name, m]) => `${name} ${both(m)}`).join(", ")}`);
  // Where each process's RSS sat at the peak: heaps, libraries and mapped files, shared buffers.
  console.log(`    RSS at the peak by kind: ${Object.entries(peak.each).map(([name, m]) => `${name} ${split(m)}`).join(", ")}`);
} finally {
  clearInterval(sampler);
  if (app) await closeApp(app);
  await ai.stop();
  await driver.stop();
  await wm.stop();
  await display.stop();
  home.remove();
}
