// The page cannot leave the application, open windows, run inline script, or
// reach the host from anywhere but the application's own top frame.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { APP_URL, closeApp, invokeInPage, openApp, sleep, startDisplay, startDriver, tempHome, until } from "../lib/harness.js";

let display, home, driver, app;
before(async () => {
  display = await startDisplay();
  home = tempHome();
  driver = await startDriver(display.display, home.dir);
  app = await openApp(driver);
});
after(async () => {
  if (app) await closeApp(app);
  await driver?.stop();
  await display?.stop();
  home?.remove();
});

const invokeBody = (id) => JSON.stringify({ kind: "invoke", id, cmd: "no_such_command", args: {} });

test("navigation away from the application is blocked", async () => {
  for (const target of ["https://example.com/", "about:blank", "data:text/html,<p>x</p>", "file:///etc/passwd"]) {
    await app.executeScript("window.location.href = arguments[0]", target);
    await sleep(300);
    assert.equal(await app.getCurrentUrl(), APP_URL, target);
  }
  assert.equal(await app.executeScript("return window.open('https://example.com/')"), null);
  assert.equal((await app.getAllWindowHandles()).length, 1);
  assert.match(driver.log(), /blocked a navigation away from the application/);
});

test("the content security policy refuses inline script", async () => {
  const ran = await app.executeScript(`
    const s = document.createElement("script");
    s.textContent = "window.inlineRan = true";
    document.head.appendChild(s);
    return window.inlineRan === true;`);
  assert.equal(ran, false);
});

test("a bridge message without the page's token, or from a frame, is refused", async () => {
  const before = driver.log().match(/wrong or missing token/g)?.length ?? 0;
  // Straight to the message handler, as code without the token would post.
  await app.executeScript(
    "window.webkit.messageHandlers.vellumbird.postMessage(JSON.stringify({ token: 'guess', body: arguments[0] }))",
    invokeBody(900),
  );
  // From a frame: the channel and its token exist in the top frame only.
  const frameHasChannel = await app.executeScript(`
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const w = frame.contentWindow;
    const has = typeof w.__vellumbird !== "undefined";
    w.webkit.messageHandlers.vellumbird.postMessage(JSON.stringify({ token: "", body: arguments[0] }));
    return has;`, invokeBody(901));
  assert.equal(frameHasChannel, false);
  await until("the refusals in the log", () => (driver.log().match(/wrong or missing token/g)?.length ?? 0) >= before + 2);

  // The page's own channel still works.
  assert.deepEqual(await invokeInPage(app, "no_such_command", {}), { failure: "command no_such_command not found" });
});
