// Local storage lives in the user's data folder and survives a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { closeApp, openApp, useDriver } from "../lib/harness.js";

const ctx = useDriver();

test("local storage survives a restart", async () => {
  const value = JSON.stringify({ state: { sourceLang: "auto", note: "保密 ✓" }, version: 0 });
  const first = await openApp(ctx.driver);
  try {
    assert.equal(await first.executeScript("return localStorage.getItem('app-config')"), null);
    await first.executeScript("localStorage.setItem('app-config', arguments[0])", value);
  } finally {
    await closeApp(first);
  }
  assert.ok(existsSync(join(ctx.home.dir, "data", "vellumbird")), "site data is kept under XDG_DATA_HOME/vellumbird");

  const second = await openApp(ctx.driver);
  try {
    assert.equal(await second.executeScript("return localStorage.getItem('app-config')"), value);
  } finally {
    await closeApp(second);
  }
});
