import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { APP_URL, closeApp, invokeInPage, openApp, startDisplay, startDriver, tempHome } from "../lib/harness.js";

let display, home, driver;
before(async () => {
  display = await startDisplay();
  home = tempHome();
  driver = await startDriver(display.display, home.dir);
});
after(async () => {
  await driver?.stop();
  await display?.stop();
  home?.remove();
});

test("the page loads", async () => {
  const app = await openApp(driver);
  try {
    assert.equal(await app.getCurrentUrl(), APP_URL);
    assert.equal(await app.getTitle(), "Vellumbird");
    const text = await app.executeScript("return document.body.innerText");
    assert.match(text, /Vellumbird/);
    const r = await invokeInPage(app, "get_ai_models", {});
    assert.deepEqual(r, { failure: "invalid args `endpoint` for command `get_ai_models`: command get_ai_models missing required key endpoint" });
  } finally {
    await closeApp(app);
  }
});
