// The cost of showing a streamed answer in the real web view of the real
// program: a 40,000-character answer in 8,000 pieces from the scripted AI
// service, through the text workspace, measured inside the page with the
// Performance API. Run by bench/render/run.sh; prints figures, never fails on
// one.
//
// WebKitGTK has no "longtask" entries, so the page is probed instead:
// - a MessageChannel loop that re-posts itself ticks whenever the main thread
//   is free; a gap between two ticks is time the thread was taken by other
//   work. The longest gap is the longest the page could not answer input;
//   the sum of the gaps beyond the idle tick interval is the busy time.
// - requestAnimationFrame callbacks: the longest gap between two frames.
// Busy time divided by the pieces the service sent is the cost per piece (the
// host joins the pieces of a call that wait for it, so the page may receive
// fewer events than pieces; the events received are printed too).
//
// The peer, in the same run: the same stream delivered to the same page
// with nothing rendering it (a bare listener counting the pieces), i.e. what
// the host's event delivery alone costs the page.
import { closeApp, openApp, sleep, startDisplay, startDriver, tempHome, until } from "../../tests/e2e/lib/harness.js";
import {
  MODEL, MODELS_REPLY, buttonText, startServiceForHome, translateButton, typeInput,
} from "../../tests/e2e/lib/textWorkspace.js";

// BENCH_SMOKE=1: a short answer and one run of each mode, a check that it runs and prints.
const SMOKE = process.env.BENCH_SMOKE === "1";
const CHARS = SMOKE ? 400 : 40000;
const PIECES = SMOKE ? 80 : 8000;
const RUNS = Number(process.env.BENCH_RENDER_RUNS ?? (SMOKE ? 1 : 3));
const TARGET_TASK_MS = 50;
const TARGET_PIECE_MS = 2;

/** A translation as a model writes it: lines of prose, paragraphs, some Chinese, exactly CHARS UTF-16 units. */
function makeAnswer() {
  const words = ["the", "contract", "shall", "remain", "in", "force", "until", "either", "party", "terminates",
    "it", "by", "written", "notice", "confidential", "information", "译文", "条款", "保密", "include", "all", "data"];
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  let text = "";
  let line = 0;
  while (text.length < CHARS) {
    let sentence = "";
    while (sentence.length < 60 + next() * 80) sentence += `${words[Math.floor(next() * words.length)]} `;
    line += 1;
    text += `${sentence.trim()}.${line % 5 === 0 ? "\n\n" : "\n"}`;
  }
  return text.slice(0, CHARS);
}

function split(text, count) {
  const size = text.length / count;
  return Array.from({ length: count }, (_, i) => text.slice(i * size, (i + 1) * size));
}

// Installed in the page before a stream starts; window.__renderProbe.
const PROBE = `
  const ticks = new Float64Array(4000000);
  let tickCount = 0;
  const frames = [];
  const arrivals = [];
  let running = true;
  let doneAt = null;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    if (tickCount < ticks.length) ticks[tickCount++] = performance.now();
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  const frame = () => {
    frames.push(performance.now());
    if (running) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const host = window.vellumbirdHost;
  const unlisten = [
    host.listen("ai_response", () => arrivals.push(performance.now())),
    host.listen("ai_done", () => { doneAt = performance.now(); }),
  ];
  let shownAt = null;
  window.__renderProbe = {
    startedAt: performance.now(),
    ready: Promise.all(unlisten),
    done: () => doneAt !== null,
    /** Whether the output pane shows \`length\` characters besides white space; notes the first moment it does. */
    shows(length) {
      const body = document.querySelector("section.group\\\\/output .markdown-body");
      const shown = body ? body.textContent.replace(/\\s+/g, "").length : 0;
      if (shown === length && shownAt === null) shownAt = performance.now();
      return shownAt !== null;
    },
    stop() {
      running = false;
      unlisten.forEach((p) => p.then((f) => f()));
      return { ticks: ticks.subarray(0, tickCount), frames, arrivals, doneAt, shownAt };
    },
  };
`;

// Summarises a probe's record over [first piece - 50 ms, done + 300 ms]; runs
// in the page. performance.now() counts whole milliseconds in WebKitGTK, so
// busy time comes from the tick count, not from summing short gaps: the
// probe ticks at `idleRate` per ms when nothing else runs, so N ticks in a
// window of W ms leave W - N / idleRate ms to other work.
const SUMMARY = `
  const { ticks, frames, arrivals, doneAt, shownAt, idleRate } = arguments[0];
  const from = arrivals[0] - 50, to = Math.max(doneAt, shownAt ?? doneAt) + 300;
  let inWindow = 0;
  const gaps = [];
  for (let i = 1; i < ticks.length; i++) {
    if (ticks[i] < from || ticks[i - 1] > to) continue;
    inWindow++;
    const gap = ticks[i] - ticks[i - 1];
    if (gap >= 16) gaps.push({ gap, at: ticks[i - 1] - arrivals[0] });
  }
  gaps.sort((a, b) => b.gap - a.gap);
  const busy = Math.max(0, (to - from) - inWindow / idleRate);
  let longestFrameGap = 0;
  for (let i = 1; i < frames.length; i++) {
    if (frames[i] < from || frames[i - 1] > to) continue;
    longestFrameGap = Math.max(longestFrameGap, frames[i] - frames[i - 1]);
  }
  const framesInStream = frames.filter((t) => t >= arrivals[0] && t <= doneAt).length;
  // Busy time per frame in the first and the last tenth of the stream: does a frame cost more as the answer grows?
  const tenth = (doneAt - arrivals[0]) / 10;
  const busyPerFrame = (start, end) => {
    let n = 0, ticksIn = 0;
    for (let i = 0; i < ticks.length; i++) if (ticks[i] >= start && ticks[i] < end) ticksIn++;
    for (const t of frames) if (t >= start && t < end) n++;
    return n ? Math.max(0, (end - start) - ticksIn / idleRate) / n : 0;
  };
  const early = busyPerFrame(arrivals[0], arrivals[0] + tenth);
  const late = busyPerFrame(doneAt - tenth, doneAt);
  return {
    early, late,
    events: arrivals.length, streamMs: doneAt - arrivals[0], busy, longest: gaps[0]?.gap ?? 0,
    over50: gaps.filter((g) => g.gap > 50).length, top: gaps.slice(0, 5), longestFrameGap, framesInStream,
  };
`;

async function installProbe(app) {
  await app.executeScript(PROBE);
  await app.executeAsyncScript("window.__renderProbe.ready.then(() => arguments[0]())");
  // The idle tick interval, with nothing else running.
  await sleep(500);
}

async function collect(app) {
  return app.executeScript(`
    const record = window.__renderProbe.stop();
    // The idle tick rate: ticks per ms in the quietest 50 ms of the half second before the stream
    // (the busiest windows there hold the page's own start of the translation or another process).
    const quietFrom = record.ticks[0] + 50, quietTo = record.arrivals[0] - 50;
    let idleRate = 0;
    for (let start = quietFrom; start + 50 <= quietTo; start += 50) {
      let n = 0;
      for (const t of record.ticks) if (t >= start && t < start + 50) n++;
      idleRate = Math.max(idleRate, n / 50);
    }
    const summary = (function () { ${SUMMARY} })({ ...record, idleRate });
    return { ...summary, idleRate };`);
}

async function streamThroughWorkspace(app, ai, answer) {
  await installProbe(app);
  await (await translateButton(app)).click();
  const length = answer.replace(/\s+/g, "").length;
  await until("the whole answer", async () =>
    (await app.executeScript("return window.__renderProbe.done()")) && (await buttonText(app)) === "翻译", 120000);
  await until("the whole answer on screen", () => app.executeScript("return window.__renderProbe.shows(arguments[0])", length), 30000)
    .catch((error) => process.stderr.write(`bench/render: ${error.message}\n`));
  await sleep(400);
  const figures = await collect(app);
  // Nothing held back: the history record holds the whole answer, and the pane shows all of it.
  const history = JSON.parse(await app.executeScript("return localStorage.getItem('app-config')")).state.history;
  const shown = await app.executeScript(
    "const b = document.querySelector('section.group\\\\/output .markdown-body'); return b ? b.textContent : ''");
  const squeeze = (s) => s.replace(/\s+/g, "");
  figures.whole = history[0]?.tgt === answer && squeeze(shown) === squeeze(answer);
  if (!figures.whole) {
    process.stderr.write(`bench/render: the answer was not whole: recorded ${history[0]?.tgt.length} of ${answer.length}, ` +
      `shown ${squeeze(shown).length} of ${squeeze(answer).length} characters besides white space\n`);
  }
  return figures;
}

async function streamToBareListener(app, ai) {
  await installProbe(app);
  const endpoint = ai.url;
  await app.executeScript(
    `window.vellumbirdHost.invoke("stream_ai_completion", { endpoint: arguments[0], apiKey: null,
       payload: { model: arguments[1], prompt: "bench", stream: true, images: null, options: { temperature: 0.7, top_p: 0.9 } } })`,
    endpoint, MODEL);
  await until("the whole stream", () => app.executeScript("return window.__renderProbe.done()"), 120000);
  await sleep(400);
  return collect(app);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};
const ms = (v) => v.toFixed(2).padStart(8);

async function main() {
  const answer = makeAnswer();
  const pieces = split(answer, PIECES);
  const display = await startDisplay();
  const home = tempHome();
  const driver = await startDriver(display.display, home.dir);
  const ai = await startServiceForHome(driver);
  const results = { burst: { first: [], ours: [], peer: [] }, paced: { first: [], ours: [], peer: [] } };
  const modes = { burst: { pieces }, paced: { pieces, interval_ms: 1 } };
  try {
    for (let run = 1; run <= RUNS; run++) {
      for (const [mode, chat] of Object.entries(modes)) {
        await ai.setScenario({ routes: { "/v1/models": MODELS_REPLY, "/v1/chat/completions": chat } });
        const app = await openApp(driver);
        try {
          await until("the scripted model", async () => (await app.executeScript("return document.body.textContent")).includes(MODEL));
          await typeInput(app, "Translate this contract.");
          // The window's first translation also pays for compiling the Markdown code on first use.
          results[mode].first.push(await streamThroughWorkspace(app, ai, answer));
          results[mode].ours.push(await streamThroughWorkspace(app, ai, answer));
          results[mode].peer.push(await streamToBareListener(app, ai));
        } finally {
          await closeApp(app);
        }
        process.stderr.write(`bench/render: ${mode} run ${run} of ${RUNS} done\n`);
      }
    }
  } finally {
    await ai.stop();
    await driver.stop();
    await display.stop();
    home.remove();
  }

  console.log("Streamed answer rendered in the text workspace (real binary, real web view)");
  console.log(`answer: ${CHARS} UTF-16 units in ${PIECES} pieces; ${RUNS} runs of each mode`);
  console.log("modes: burst = the service sends every piece at once; paced = 1 ms between pieces");
  console.log("sides: first = the window's first translation (the Markdown code runs for the first time),");
  console.log("       ours = a second translation in the same window, peer = the same stream delivered to the same");
  console.log("       page with nothing rendering it (event delivery alone)");
  console.log("");
  console.log("mode    side  stream ms  frames  busy ms  ms/piece  longest task  tasks>50ms  longest frame gap  answer whole  events");
  for (const [mode, sides] of Object.entries(results)) {
    for (const [side, runs] of Object.entries(sides)) {
      for (const r of runs) {
        console.log(
          `${mode.padEnd(7)} ${side.padEnd(6)}${ms(r.streamMs)}  ${String(r.framesInStream).padStart(6)} ${ms(r.busy)} ${ms(r.busy / PIECES)}  ${ms(r.longest)}      ${String(r.over50).padStart(6)}      ${ms(r.longestFrameGap)}         ${side === "peer" ? "-" : r.whole ? "yes" : "NO "}           ${r.events}`,
        );
      }
    }
  }
  console.log("");
  console.log("busy ms per frame, first and last tenth of the stream (ours | peer):");
  for (const [mode, { ours, peer }] of Object.entries(results)) {
    ours.forEach((r, i) => console.log(`  ${mode} run ${i + 1}: ${r.early.toFixed(2)} -> ${r.late.toFixed(2)}   |   ${peer[i].early.toFixed(2)} -> ${peer[i].late.toFixed(2)}`));
  }
  console.log("longest tasks of our runs (ms long @ ms after the first piece):");
  for (const [mode, { first, ours }] of Object.entries(results)) {
    for (const [side, runs] of [["first", first], ["ours", ours]]) {
      runs.forEach((r, i) => console.log(`  ${mode} ${side} run ${i + 1}: ${r.top.map((g) => `${Math.round(g.gap)}@${Math.round(g.at)}`).join("  ") || "none over 16 ms"}`));
    }
  }
  console.log("");
  const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "n/a");
  console.log("summary: median and longest over the runs, beside the peer's median and the ratio of the medians");
  for (const [mode, { peer, ...sides }] of Object.entries(results)) {
    const peerPerPiece = median(peer.map((r) => r.busy / PIECES));
    const peerLongest = median(peer.map((r) => r.longest));
    for (const [side, runs] of Object.entries(sides)) {
      const perPiece = runs.map((r) => r.busy / PIECES);
      const longest = runs.map((r) => r.longest);
      console.log(`  ${mode} ${side.padEnd(5)} cost per piece ${ms(median(perPiece))} / ${ms(Math.max(...perPiece))} ms   peer ${ms(peerPerPiece)} ms   ${ratio(median(perPiece), peerPerPiece)}`);
      console.log(`  ${mode} ${side.padEnd(5)} longest task   ${ms(median(longest))} / ${ms(Math.max(...longest))} ms   peer ${ms(peerLongest)} ms   ${ratio(median(longest), peerLongest)}`);
    }
  }
  console.log("");
  console.log("targets (reported, never enforced):");
  for (const [mode, { peer: _peer, ...sides }] of Object.entries(results)) {
    for (const [side, runs] of Object.entries(sides)) {
      const perPiece = median(runs.map((r) => r.busy / PIECES));
      const longest = Math.max(...runs.map((r) => r.longest));
      console.log(`  ${mode} ${side.padEnd(5)} no task over ${TARGET_TASK_MS} ms: ${longest.toFixed(0)} ms ${longest <= TARGET_TASK_MS ? "met" : "NOT met"};` +
        ` median under ${TARGET_PIECE_MS} ms per piece: ${perPiece.toFixed(3)} ms ${perPiece < TARGET_PIECE_MS ? "met" : "NOT met"}`);
    }
  }
  const whole = Object.values(results).every(({ first, ours }) => [...first, ...ours].every((r) => r.whole));
  console.log(`  every run showed the whole answer and recorded it whole in the history: ${whole ? "yes" : "NO"}`);
}

main().catch((error) => {
  console.error(`bench/render: could not run: ${error?.stack ?? error}`);
  process.exit(1);
});
