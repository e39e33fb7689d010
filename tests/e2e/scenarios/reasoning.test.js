// Reasoning models as the services send them, end to end: thinking inline in
// the content (tags cut across pieces, or only the closing tag), in
// reasoning_content or reasoning, a service that does not stream, and a JSON
// error body. The translation shown, kept in the history and copied is the
// answer alone; the thinking is shown apart, while it lasts and on demand.
import { test } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { closeApp, useDriver, until } from "../lib/harness.js";
import { buttonText, outputText, textArea, translateButton, useChatService } from "../lib/textWorkspace.js";

const ctx = useDriver();
const service = useChatService(ctx);
const openWithChat = service.open;

/** One SSE event of a streamed chat completion whose delta is `delta`. */
const event = (delta) => `data: ${JSON.stringify({ choices: [{ index: 0, delta }] })}\n\n`;

const ANSWER = "Le chat dort.";
const THINKING = "chat means cat; keep it short.";

/** The thinking line of the output pane, or null when none is shown. */
const thinkingLine = (app) =>
  app.executeScript("const line = document.querySelector('section.group\\\\/output [data-thinking] [role=status]'); return line ? line.textContent : null");

/** Records, in the page, every text the output pane's answer showed from now on. */
function recordOutput(app) {
  return app.executeScript(`
    window.__outputs = [];
    const pane = document.querySelector('section.group\\\\/output');
    new MutationObserver(() => {
      const body = pane.querySelector('.markdown-body');
      if (body) window.__outputs.push(body.textContent);
    }).observe(pane, { childList: true, subtree: true, characterData: true });`);
}

/** Translates `input` and checks that only the answer was ever shown and kept. */
async function translateAndCheck(app, input, { thinkingShown = true, onlyAnswerShown = true } = {}) {
  await (await textArea(app)).sendKeys(input);
  await until("the input to be typed", async () => (await (await textArea(app)).getAttribute("value")) === input);
  await recordOutput(app);
  await (await translateButton(app)).click();
  if (thinkingShown) {
    await until("the thinking state", async () => (await thinkingLine(app))?.startsWith("正在思考") === true, 10000);
    assert.match(await thinkingLine(app), /^正在思考… \d+ 秒，已想了 \d+ 字$/u);
  }
  await until("the whole answer", async () => (await outputText(app)) === ANSWER && (await buttonText(app)) === "翻译", 20000);
  for (const shown of onlyAnswerShown ? await app.executeScript("return window.__outputs") : [])
    assert.ok(ANSWER.startsWith(shown.trim()), `only the answer is shown: ${JSON.stringify(shown)}`);
  const history = JSON.parse(await app.executeScript("return localStorage.getItem('app-config')")).state.history;
  assert.equal(history[0].src, input);
  assert.equal(history[0].tgt, ANSWER);
  if (thinkingShown) {
    assert.equal(await thinkingLine(app), `模型思考了 ${THINKING.length} 字`);
    assert.equal(await app.executeScript("return document.body.textContent.includes(arguments[0])", THINKING), false);
    await (await app.findElement(By.xpath("//button[normalize-space(.)='查看思考过程']"))).click();
    await until("the thinking text on demand", async () =>
      app.executeScript("return document.body.textContent.includes(arguments[0])", THINKING));
  }
}

test("inline tags cut across pieces: the answer alone is shown and kept, the thinking apart", async () => {
  const pieces = ["<th", "ink>chat means", " cat; keep it short.</thi", "nk>\n\nLe chat ", "dort."];
  const app = await openWithChat({ pieces, interval_ms: 400 });
  try {
    await translateAndCheck(app, "猫在睡觉。");
  } finally {
    await closeApp(app);
  }
});

test("a lone closing tag: all before it was thinking", async () => {
  const pieces = ["chat means cat;", " keep it short.", "</think>", "\n\nLe chat dort."];
  const app = await openWithChat({ pieces, interval_ms: 400 });
  try {
    // The first time, nothing tells that the model opened a block until the closing tag arrives.
    await translateAndCheck(app, "猫在睡觉了。", { thinkingShown: false, onlyAnswerShown: false });
    assert.equal(await thinkingLine(app), `模型思考了 ${THINKING.length} 字`);
  } finally {
    await closeApp(app);
  }
});

for (const field of ["reasoning_content", "reasoning"]) {
  test(`thinking in delta.${field} over a long thinking phase, content empty meanwhile`, async () => {
    const writes = [
      ...["chat means cat;", " keep it", " short."].map((piece) => event({ role: "assistant", content: "", [field]: piece })),
      event({ content: "Le chat " }),
      event({ content: "dort." }),
      "data: [DONE]\n\n",
    ];
    const app = await openWithChat({ headers: { "Content-Type": "text/event-stream" }, writes, interval_ms: 1200 });
    try {
      await translateAndCheck(app, `猫睡了 (${field})`);
    } finally {
      await closeApp(app);
    }
  });
}

test("a service that answers a stream request with one JSON chat completion", async () => {
  const json = {
    object: "chat.completion",
    choices: [{ index: 0, message: { role: "assistant", content: ANSWER, reasoning_content: THINKING }, finish_reason: "stop" }],
  };
  const app = await openWithChat({ json });
  try {
    await translateAndCheck(app, "猫睡着了。", { thinkingShown: false });
    assert.equal(await thinkingLine(app), `模型思考了 ${THINKING.length} 字`);
  } finally {
    await closeApp(app);
  }
});

test("a JSON error body is shown as its message", async () => {
  const app = await openWithChat({
    status: 404,
    reason: "Not Found",
    json: { error: { message: "model 'scripted-model' not found", type: "not_found_error" } },
  });
  try {
    await (await textArea(app)).sendKeys("Please fail.");
    await (await translateButton(app)).click();
    await until("the error in the output", async () => (await outputText(app)) !== null && (await buttonText(app)) === "翻译", 10000);
    assert.equal((await outputText(app)).trim(), "[Error: API Error: model 'scripted-model' not found]");
    assert.equal((await service.requests()).length, 1);
  } finally {
    await closeApp(app);
  }
});
