// The application starts, shows its page and talks to the host through the bridge.
import { test } from "node:test";
import assert from "node:assert/strict";
import { APP_URL, closeApp, invokeInPage, openApp, useDriver, until } from "../lib/harness.js";

const ctx = useDriver();

test("the page loads in the main window", async () => {
  const app = await openApp(ctx.driver);
  try {
    assert.equal(await app.getCurrentUrl(), APP_URL);
    assert.equal(await app.getTitle(), "Vellumbird");
    // The first screen waits for the stores to load.
    await until("the first screen", async () => /Vellumbird/.test(await app.executeScript("return document.body.innerText")));
    const size = await app.executeScript("return [window.innerWidth, window.innerHeight]");
    assert.deepEqual(size, [1000, 700]);
    // The stylesheet applied: the theme's colours are defined on the page.
    const themeColour = await app.executeScript(
      "return getComputedStyle(document.documentElement).getPropertyValue('--color-base-100').trim()");
    assert.notEqual(themeColour, "");
  } finally {
    await closeApp(app);
  }
});

test("a command makes the round trip through the bridge", async () => {
  const app = await openApp(ctx.driver);
  try {
    assert.deepEqual(await invokeInPage(app, "get_ai_models", {}), {
      failure: "invalid args `endpoint` for command `get_ai_models`: command get_ai_models missing required key endpoint",
    });
    assert.deepEqual(await invokeInPage(app, "read_document_text", { path: 7 }), {
      failure: "invalid args `path` for command `read_document_text`: invalid type: integer `7`, expected a string",
    });
    // Calls in flight at once each get their own answer.
    const answers = await app.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const calls = [1, 2, 3].map((n) =>
        window.vellumbirdHost.invoke("detect_lang_command", { text: n }).catch((f) => f));
      Promise.all(calls).then(done);`);
    assert.deepEqual(
      answers,
      [1, 2, 3].map(
        (n) => `invalid args \`text\` for command \`detect_lang_command\`: invalid type: integer \`${n}\`, expected a string`,
      ),
    );
  } finally {
    await closeApp(app);
  }
});

test("an answer that looks like script is handed over as text and never run", async () => {
  const app = await openApp(ctx.driver);
  try {
    const name = `"); window.pwned = 1; ("\u2028</script><script>window.pwned = 2</script>\\`;
    assert.deepEqual(await invokeInPage(app, name, {}), { failure: `command ${name} not found` });
    assert.equal(await app.executeScript("return typeof window.pwned"), "undefined");
  } finally {
    await closeApp(app);
  }
});
