// What the program keeps and whom it contacts, in the real window: the
// history view of the text workspace and the setting that keeps no history,
// the About page that contacts nothing while "检查更新" is off, and the
// modes of every file under the program's folders after a run (private, and
// what an earlier version left readable tightened at start).
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { chmodSync, lstatSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { closeApp, replaceText, sleep, until, useDriver } from "../lib/harness.js";
import { outputText, textArea, translateAndWait, typeInput, useChatService } from "../lib/textWorkspace.js";

// The release server: records every request it receives.
const releaseRequests = [];
const releaseServer = createServer((request, response) => {
  releaseRequests.push(request.url);
  response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify({ version: "0.0.1", platforms: {} }));
});
await new Promise((resolve) => releaseServer.listen(0, "127.0.0.1", resolve));
// Set before the driver starts: it and the app it starts inherit it.
process.env.VELLUMBIRD_RELEASE_BASE = `http://127.0.0.1:${releaseServer.address().port}/Vellumbird/Desktop/`;

const ctx = useDriver();
const service = useChatService(ctx);

after(async () => {
  await new Promise((resolve) => releaseServer.close(resolve));
  delete process.env.VELLUMBIRD_RELEASE_BASE;
});

const programFolders = () => ["data", "cache", "config"].map((base) => join(ctx.home.dir, base, "vellumbird"));

/** Every entry under `root` with its permission bits, links not followed. */
function modesUnder(root) {
  const found = [];
  const walk = (path) => {
    const info = lstatSync(path);
    found.push({ path, kind: info.isDirectory() ? "folder" : info.isFile() ? "file" : "other", bits: info.mode & 0o7777 });
    if (info.isDirectory()) for (const name of readdirSync(path)) walk(join(path, name));
  };
  walk(root);
  return found;
}

async function click(app, text) {
  const locator = By.xpath(`//button[normalize-space(.)='${text}']`);
  await until(`the button "${text}"`, async () => (await app.findElements(locator)).length > 0, 10000);
  await (await app.findElement(locator)).click();
}
const pageText = (app) => app.executeScript("return document.body.innerText");
const storedHistory = async (app) =>
  (await app.executeScript("return JSON.parse(localStorage.getItem('app-config'))")).state.history.map((r) => [r.src, r.tgt]);
const historySources = (app) =>
  app.executeScript("return [...document.querySelectorAll('[data-history-record] [data-part=src]')].map((p) => p.textContent)");
const toggle = (app, label) => app.findElement(By.css(`input[type=checkbox][aria-label='${label}']`));

test("the history view opens, copies and deletes records, and with the history off nothing is kept", async () => {
  // What an earlier version left: readable by everyone.
  const [data] = programFolders();
  mkdirSync(join(data, "older"), { recursive: true, mode: 0o755 });
  writeFileSync(join(data, "older", "left-behind.db"), "x", { mode: 0o644 });
  chmodSync(join(data, "older"), 0o755);
  chmodSync(data, 0o755);

  const app = await service.open({ pieces: ["Hello ", "world"] });
  try {
    await typeInput(app, "你好世界");
    await translateAndWait(app);
    await replaceText(await textArea(app), "第二段");
    await translateAndWait(app);
    assert.deepEqual(await storedHistory(app), [["第二段", "Hello world"], ["你好世界", "Hello world"]]);

    await click(app, "历史");
    await until("the history dialog", async () => (await historySources(app)).length === 2);
    assert.deepEqual(await historySources(app), ["第二段", "你好世界"]);
    // The input holds the newest record's source, kept in the history: no question.
    await (await app.findElement(By.xpath("//li[.//p[text()='你好世界']]//button[normalize-space(.)='打开']"))).click();
    await until("the record in the panes", async () => (await (await textArea(app)).getAttribute("value")) === "你好世界");
    assert.equal(await outputText(app), "Hello world");

    await click(app, "历史");
    await (await app.findElement(By.xpath("//li[.//p[text()='第二段']]//button[normalize-space(.)='删除']"))).click();
    await until("one record left", async () => (await historySources(app)).length === 1);
    assert.deepEqual(await storedHistory(app), [["你好世界", "Hello world"]]);
    await click(app, "清空全部");
    await click(app, "清空");
    await until("the history emptied", async () => (await storedHistory(app)).length === 0);
    assert.ok((await pageText(app)).includes("暂无历史记录"));
    await (await app.findElement(By.css("button[aria-label='关闭历史']"))).click();

    // Off: a new translation leaves nothing behind.
    await click(app, "设置");
    await click(app, "隐私与网络");
    await (await toggle(app, "保存翻译历史")).click();
    await until("the setting stored", async () =>
      (await app.executeScript("return JSON.parse(localStorage.getItem('app-config')).state.keepHistory")) === false);
    await click(app, "文本翻译");
    await replaceText(await textArea(app), "机密文字");
    await translateAndWait(app);
    assert.deepEqual(await storedHistory(app), []);
  } finally {
    await closeApp(app);
  }
});

test("with 检查更新 off the About page contacts nothing, and its button checks on demand", async () => {
  const app = await service.open({ pieces: ["x"] });
  try {
    await click(app, "设置");
    await click(app, "隐私与网络");
    assert.equal(await (await toggle(app, "检查更新")).isSelected(), true);
    await (await toggle(app, "检查更新")).click();
    await until("the setting stored", async () =>
      (await app.executeScript("return JSON.parse(localStorage.getItem('app-config')).state.checkForUpdates")) === false);
    releaseRequests.length = 0;

    await click(app, "关于");
    await until("the note", async () => (await pageText(app)).includes("自动检查更新已关闭"));
    await sleep(2000);
    assert.deepEqual(releaseRequests, [], "opening the About page sent nothing");

    await (await app.findElement(By.css("button[aria-label='检查更新']"))).click();
    await until("the manual check's answer", async () => (await pageText(app)).includes("已是最新版本"));
    assert.equal(releaseRequests.length, 1);
    assert.match(releaseRequests[0], /^\/Vellumbird\/Desktop\/version\.json\?t=\d+$/);
  } finally {
    await closeApp(app);
  }
});

test("after the runs every file under the program's folders is private to the user", () => {
  const entries = programFolders().flatMap((root) => {
    try {
      return modesUnder(root);
    } catch (failure) {
      if (failure.code === "ENOENT") return [];
      throw failure;
    }
  });
  const files = entries.filter((e) => e.kind === "file");
  assert.ok(files.some((e) => e.path.endsWith("left-behind.db")), "the earlier version's file is still there");
  assert.ok(files.length > 3, `the web engine stored its data: ${files.map((e) => e.path).join(", ")}`);
  const open = entries.filter((e) => (e.kind === "file" && e.bits !== 0o600) || (e.kind === "folder" && e.bits !== 0o700));
  assert.deepEqual(open.map((e) => `${e.path} ${e.bits.toString(8)}`), []);
});
