// A document run with parallel requests in the real program: a 200-block
// document in the real window, translated against the scripted AI service,
// which answers every request after a fixed time and serves them all at once
// (so the program, not the service, decides how many run together). The
// service's "并行请求数" is set on the settings page to N = 1, 2, 4 and 8 in
// turn; each run is timed in the page, from the press of "翻译" until the run
// has ended, and its export is checked: every block's answer (which names
// the block it was asked for) in its own place, none lost. Run by
// bench/parallel/run.sh; prints figures, never fails on one.
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  answerFileDialog, closeApp, openApp, startDisplay, startDriver, startWindowManager, tempHome, until,
} from "../../tests/e2e/lib/harness.js";
import { openWithChat, startServiceForHome } from "../../tests/e2e/lib/textWorkspace.js";
import {
  chooseExport, chooseTab, importThroughDialog, paragraph, setParallelRequests,
} from "../../tests/e2e/lib/documentWorkspace.js";

// BENCH_SMOKE=1: a short document and a short answer time, a check that it runs and prints.
const SMOKE = process.env.BENCH_SMOKE === "1";
const BLOCKS = SMOKE ? 20 : 200;
const REQUEST_MS = SMOKE ? 5 : 50;
const PARALLEL = [1, 2, 4, 8];
const TARGET = 0.9;

const source = (n) => `[[B${n}]] ${paragraph(n)}`;
const translation = (n) => `译[[B${n}]]。`;
// The last tag in a request is its block's own: the context before it is a tail that holds none.
const ANSWER = { pieces: ["译", "{{echo}}", "。"], echo: "\\[\\[B[0-9]+\\]\\]", head_delay_ms: REQUEST_MS };

// Presses the translate button and waits, in the page, until the run has ended; the milliseconds between.
const TIMED_RUN = `
  const done = arguments[arguments.length - 1];
  const button = () => [...document.querySelectorAll("button")].find((b) => ["翻译", "停止", "继续"].includes(b.textContent.trim()));
  const started = performance.now();
  button().click();
  let seenRunning = false;
  const check = () => {
    const text = button()?.textContent.trim();
    if (text === "停止") seenRunning = true;
    if (seenRunning && text !== "停止") done({ ms: performance.now() - started, ended: text });
    else setTimeout(check, 2);
  };
  check();
`;

async function exported(app, display, home, name) {
  const target = join(home, name);
  rmSync(target, { force: true });
  await chooseExport(app, "译文 Markdown (.md)");
  await answerFileDialog(display, "保存文件", target);
  await until("the exported file", async () => existsSync(target), 20000);
  return readFileSync(target, "utf8");
}

async function main() {
  const display = await startDisplay();
  const home = tempHome();
  const driver = await startDriver(display.display, home.dir);
  const windowManager = await startWindowManager(display.display, home.dir);
  const ai = await startServiceForHome(driver);
  const results = [];
  try {
    const app = await openWithChat(driver, ai, ANSWER, openApp);
    try {
      await chooseTab(app, "文档翻译");
      const path = join(home.dir, "parallel-bench.txt");
      writeFileSync(path, Array.from({ length: BLOCKS }, (_, i) => source(i + 1)).join("\n\n"));
      await importThroughDialog(app, display.display, path);
      // The list shows only the cards on screen: the count of blocks left says the whole document is in.
      await until(`${BLOCKS} blocks`, async () =>
        (await app.executeScript("return document.querySelector('[data-count=left] .tabular-nums')?.textContent")) ===
          String(BLOCKS), 30000);
      const expected = Array.from({ length: BLOCKS }, (_, i) => translation(i + 1)).join("\n\n");

      for (const n of PARALLEL) {
        await setParallelRequests(app, n);
        await ai.reset();
        const run = await app.executeAsyncScript(TIMED_RUN);
        if (run.ended !== "翻译") throw new Error(`the run with N = ${n} ended with "${run.ended}", not completed`);
        const text = await exported(app, display.display, home.dir, `parallel-${n}.md`);
        const requests = (await ai.requests()).filter((r) => r.path === "/v1/chat/completions").length;
        results.push({ n, ms: run.ms, inPlace: text === expected, requests });
      }
    } finally {
      await closeApp(app);
    }
  } finally {
    await ai.stop();
    await windowManager.stop();
    await driver.stop();
    await display.stop();
    home.remove();
  }

  console.log(`Parallel document run: ${BLOCKS} blocks, ${REQUEST_MS} ms per request, the service serving every request at once`);
  console.log("(whole program: the real window, its settings page and export, timed in the page from 翻译 to the run's end)");
  const base = results[0].ms;
  for (const r of results) {
    const speedUp = base / r.ms;
    console.log(
      `N = ${r.n}: ${(r.ms / 1000).toFixed(2)} s, speed-up ${speedUp.toFixed(2)} against N = 1 ` +
        `(${(speedUp / r.n).toFixed(2)} × N; target ≥ ${TARGET} × N), ${r.requests} requests, ` +
        `every block's answer in its place: ${r.inPlace ? "yes" : "NO"}`,
    );
  }
  console.log(`Floor: ${BLOCKS} × ${REQUEST_MS} ms / N of service time alone = ${((BLOCKS * REQUEST_MS) / 1000).toFixed(2)} s at N = 1`);
  // A lost or misplaced block is a fault, not a figure.
  if (results.some((r) => !r.inPlace)) process.exitCode = 1;
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
