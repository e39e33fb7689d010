// The page cannot leave the application, open windows, run inline script, or
// reach the host from anywhere but the application's own top frame.
import { test } from "node:test";
import assert from "node:assert/strict";
import { APP_URL, invokeInPage, sleep, until, useDriver } from "../lib/harness.js";

const ctx = useDriver({ app: true });

const invokeBody = (id) => JSON.stringify({ kind: "invoke", id, cmd: "no_such_command", args: {} });

test("navigation away from the application is blocked", async () => {
  for (const target of ["https://example.com/", "about:blank", "data:text/html,<p>x</p>", "file:///etc/passwd"]) {
    await ctx.app.executeScript("window.location.href = arguments[0]", target);
    await sleep(300);
    assert.equal(await ctx.app.getCurrentUrl(), APP_URL, target);
  }
  assert.equal(await ctx.app.executeScript("return window.open('https://example.com/')"), null);
  assert.equal((await ctx.app.getAllWindowHandles()).length, 1);
  assert.match(ctx.driver.log(), /blocked a navigation away from the application/);
});

test("the content security policy refuses inline script", async () => {
  const ran = await ctx.app.executeScript(`
    const s = document.createElement("script");
    s.textContent = "window.inlineRan = true";
    document.head.appendChild(s);
    return window.inlineRan === true;`);
  assert.equal(ran, false);
});

test("a bridge message without the page's token, or from a frame, is refused", async () => {
  const before = ctx.driver.log().match(/wrong or missing token/g)?.length ?? 0;
  // Straight to the message handler, as code without the token would post.
  await ctx.app.executeScript(
    "window.webkit.messageHandlers.vellumbird.postMessage(JSON.stringify({ token: 'guess', body: arguments[0] }))",
    invokeBody(900),
  );
  // From a frame: the channel and its token exist in the top frame only.
  const frameHasChannel = await ctx.app.executeScript(`
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const w = frame.contentWindow;
    const has = typeof w.__vellumbird !== "undefined";
    w.webkit.messageHandlers.vellumbird.postMessage(JSON.stringify({ token: "", body: arguments[0] }));
    return has;`, invokeBody(901));
  assert.equal(frameHasChannel, false);
  await until("the refusals in the log", () => (ctx.driver.log().match(/wrong or missing token/g)?.length ?? 0) >= before + 2);

  // The page's own channel still works.
  assert.deepEqual(await invokeInPage(ctx.app, "no_such_command", {}), { failure: "command no_such_command not found" });
});
