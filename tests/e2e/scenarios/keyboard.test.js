// The keyboard alone: text typed into the focused input, Ctrl+Enter starts a
// translation, Escape stops it, and Tab and the arrow keys reach the settings
// and their sections, with a visible focus ring on the way.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { closeApp, until, useDriver } from "../lib/harness.js";
import { buttonText, outputText, textArea, untilFirstScreen, useChatService } from "../lib/textWorkspace.js";

const ctx = useDriver();
const service = useChatService(ctx);

const press = async (app, ...keys) => app.actions().sendKeys(...keys).perform();
/** What has the focus: its role, its text, the tab list it sits in, and whether its focus ring shows. */
const focused = (app) =>
  app.executeScript(`const e = document.activeElement;
    const list = e.closest("[role='tablist']");
    return { tag: e.tagName, role: e.getAttribute("role"), text: e.textContent.trim(),
             list: list ? list.getAttribute("aria-orientation") : null,
             ring: getComputedStyle(e).outlineStyle !== "none" && parseFloat(getComputedStyle(e).outlineWidth) > 0 };`);

/** Presses `key` until the focus is where `reached` says, at most `limit` times. */
async function moveFocus(app, key, reached, what, limit = 25) {
  for (let i = 0; i < limit; i += 1) {
    await press(app, key);
    const now = await focused(app);
    if (reached(now)) return now;
  }
  assert.fail(`${what} not reached with ${limit} presses`);
}

test("keyboard only: type, Ctrl+Enter translates, Escape stops, Tab and arrows reach the settings sections", async () => {
  const pieces = Array.from({ length: 40 }, (_, i) => `片段${i} `);
  const app = await service.open({ pieces, interval_ms: 250 });
  try {
    await untilFirstScreen(app);
    assert.equal((await focused(app)).tag, "TEXTAREA", "the input has the focus at start");
    await press(app, "Good morning.");
    await until("the input to hold the typed text", async () => (await (await textArea(app)).getAttribute("value")) === "Good morning.");
    await app.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
    await until("the run to start and stream", async () => (await buttonText(app)) === "停止" && ((await outputText(app)) ?? "") !== "");
    assert.equal((await service.requests()).length, 1);

    await press(app, Key.ESCAPE);
    await until("the run to stop", async () => (await buttonText(app)) === "翻译", 3000);
    const kept = await outputText(app);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await outputText(app), kept, "nothing arrives after the stop; what came stays");
    assert.ok(!kept.includes("片段39"), "stopped before the end of the answer");

    // Back through the toolbar and the window buttons to the tab list: one stop, the chosen tab.
    const tab = await moveFocus(app, Key.chord(Key.SHIFT, Key.TAB), (f) => f.role === "tab", "the top tabs");
    assert.deepEqual([tab.text, tab.list, tab.ring], ["文本翻译", "horizontal", true]);
    await press(app, Key.ARROW_RIGHT);
    await press(app, Key.ARROW_RIGHT);
    assert.deepEqual(await focused(app), { tag: "BUTTON", role: "tab", text: "设置", list: "horizontal", ring: true });

    const section = await moveFocus(app, Key.TAB, (f) => f.list === "vertical", "the settings sections");
    assert.deepEqual([section.text, section.ring], ["模型管理", true]);
    await press(app, Key.ARROW_DOWN);
    assert.equal((await focused(app)).text, "外观主题");
    await until("the appearance page", async () =>
      (await app.executeScript("return document.querySelector('[role=tabpanel]#settings-page').textContent")).includes("主题类型"));
    await press(app, Key.END);
    assert.equal((await focused(app)).text, "关于");
  } finally {
    await closeApp(app);
  }
});
