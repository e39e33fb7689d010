// A text translation end to end: the text workspace, the host's completion
// task and a scripted AI service on loopback.
import { test } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { closeApp, useDriver, until } from "../lib/harness.js";
import { MODEL, buttonText, outputText, textArea, translateButton, useChatService } from "../lib/textWorkspace.js";

const ctx = useDriver();
const service = useChatService(ctx);
const openWithChat = service.open;

const squeeze = (text) => text.replace(/\s+/g, "");

/** Records, in the page, every change of the rendered answer from now on. */
function recordOutput(app) {
  return app.executeScript(`
    window.__outputs = [];
    const pane = document.querySelector('section.group\\\\/output');
    new MutationObserver(() => {
      const body = pane.querySelector('.markdown-body');
      const text = body ? body.textContent : null;
      if (text !== null && window.__outputs[window.__outputs.length - 1] !== text) window.__outputs.push(text);
    }).observe(pane, { childList: true, subtree: true, characterData: true });`);
}

test("a translation streams in order, rendered as paragraphs, and the request carries the prompt and the model", async () => {
  const pieces = ["First para", "graph opens. ", "It ends here.\n\n", "Second ", "paragraph ", "closes."];
  const app = await openWithChat({ pieces, interval_ms: 250 });
  try {
    const input = "春眠不觉晓，处处闻啼鸟。";
    await (await textArea(app)).sendKeys(input);
    await until("the input to be typed", async () => (await (await textArea(app)).getAttribute("value")) === input);
    await recordOutput(app);
    await (await translateButton(app)).click();

    await until("the button to offer stopping", async () => (await buttonText(app)) === "停止", 5000);
    await until("the whole answer", async () => (await buttonText(app)) === "翻译", 15000);

    const paragraphs = await app.executeScript(
      "return [...document.querySelectorAll('section.group\\\\/output .markdown-body p')].map((p) => p.textContent)");
    assert.deepEqual(paragraphs, ["First paragraph opens. It ends here.", "Second paragraph closes."]);

    // Every state shown on the way was a beginning of the answer, and it grew
    // in more than one step.
    const full = squeeze(pieces.join(""));
    const seen = await app.executeScript("return window.__outputs");
    assert.ok(seen.length >= 3, `the answer grew in steps: ${JSON.stringify(seen)}`);
    let previous = "";
    for (const shown of seen.map(squeeze)) {
      assert.ok(full.startsWith(shown), `${JSON.stringify(shown)} begins the answer`);
      assert.ok(shown.length >= previous.length, "the shown answer never shrinks");
      previous = shown;
    }
    assert.equal(previous, full);

    const sent = await service.requests();
    assert.equal(sent.length, 1);
    assert.equal(sent[0].method, "POST");
    const body = JSON.parse(sent[0].body);
    assert.equal(body.model, MODEL);
    assert.equal(body.stream, true);
    assert.equal(body.messages.length, 1);
    assert.equal(body.messages[0].role, "user");
    assert.equal(typeof body.messages[0].content, "string");
    assert.ok(body.messages[0].content.includes(input), `the prompt carries the input: ${body.messages[0].content}`);
  } finally {
    await closeApp(app);
  }
});

test("stopping mid-stream keeps what arrived and shows no later piece", async () => {
  const pieces = ["alpha ", "bravo ", "charlie ", "delta ", "echo ", "foxtrot"];
  const intervalMs = 600;
  const app = await openWithChat({ pieces, interval_ms: intervalMs });
  try {
    await (await textArea(app)).sendKeys("Stop me halfway.");
    await (await translateButton(app)).click();
    await until("the first pieces", async () => (await outputText(app))?.includes("bravo"), 10000);
    await (await translateButton(app)).click();
    await until("the button to offer translating again", async () => (await buttonText(app)) === "翻译", 5000);
    const kept = await outputText(app);
    assert.ok(kept.startsWith("alpha bravo"), kept);
    assert.ok(!kept.includes("foxtrot"), kept);

    // The host gives up the connection.
    await until("the service to see the client leave", async () => (await service.requests())[0]?.client_closed === true, 5000);
    const [request] = await service.requests();
    assert.ok(request.writes < pieces.length + 1, `not every write was sent: ${request.writes}`);

    // Watch past the time the whole scripted answer would have taken: the output stays.
    const watchUntil = Date.now() + pieces.length * intervalMs;
    while (Date.now() < watchUntil) {
      assert.equal(await outputText(app), kept);
      assert.equal(await buttonText(app), "翻译");
      await new Promise((r) => setTimeout(r, 100));
    }
  } finally {
    await closeApp(app);
  }
});

test("a service error ends the output with the error text", async () => {
  const app = await openWithChat({ status: 500, reason: "Internal Server Error", text: "the model fell over" });
  try {
    await (await textArea(app)).sendKeys("Please fail.");
    await (await translateButton(app)).click();
    await until("the error in the output", async () => (await outputText(app)) !== null, 10000);
    await until("the button to offer translating again", async () => (await buttonText(app)) === "翻译", 5000);
    const shown = (await outputText(app)).trim();
    assert.equal(shown, "[Error: API Error: the model fell over]");
    assert.equal((await service.requests()).length, 1);
  } finally {
    await closeApp(app);
  }
});

test("Chinese input is detected and the target moves to English", async () => {
  const app = await openWithChat({ pieces: ["unused"] });
  try {
    const select = (label) => app.findElement(By.css(`select[aria-label='${label}']`));
    const value = async (label) => app.executeScript("return arguments[0].value", await select(label));
    assert.equal(await value("源语言"), "auto");
    assert.equal(await value("目标语言"), "zh-Hans");
    await (await textArea(app)).sendKeys("今天天气很好，我们去公园散步吧。");
    await until("the source to be detected", async () => (await value("源语言")) === "zh-Hans", 5000);
    assert.equal(await value("目标语言"), "en");
    // The swap button is now live and exchanges the pair.
    await (await app.findElement(By.css("button[aria-label='交换语言']"))).click();
    await until("the languages to swap", async () => (await value("源语言")) === "en", 5000);
    assert.equal(await value("目标语言"), "zh-Hans");
    assert.equal((await service.requests()).length, 0);
  } finally {
    await closeApp(app);
  }
});
