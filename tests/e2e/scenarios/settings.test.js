// The settings view end to end: the model list against the scripted AI
// service, themes on the real window, a template copy, a glossary through the
// real file dialogs, and the update check against a release server on
// loopback (the base address reaches the app through VELLUMBIRD_RELEASE_BASE,
// which only a run driven by WebDriver honours).
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { arch } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By } from "selenium-webdriver";
import { answerFileDialog, closeApp, openApp, replaceText, sleep, startWindowManager, until, useDriver } from "../lib/harness.js";
import { startScriptedAiServer } from "../../server/scripted_ai_server.mjs";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const VERSION = readFileSync(join(ROOT, "CMakeLists.txt"), "utf8").match(/project\(vellumbird VERSION ([0-9.]+)/)[1];
const ARCH_NAMES = { x64: "x86_64", arm64: "aarch64", ia32: "x86", arm: "arm", riscv64: "riscv64", ppc64: "powerpc64", s390x: "s390x" };
const PLATFORM = `linux-${ARCH_NAMES[arch()] ?? arch()}`;
const MODELS = ["qwen3:8b", "llava:13b", "gemma3:4b"];

// The release server: answers version.json with whatever `release.manifest`
// holds (a string is sent as it is) and records the addresses asked for.
const release = { manifest: "{}", requests: [] };
const releaseServer = createServer((request, response) => {
  release.requests.push(request.url);
  if (!request.url.startsWith("/Vellumbird/Desktop/version.json")) {
    response.writeHead(404).end();
    return;
  }
  const body = typeof release.manifest === "string" ? release.manifest : JSON.stringify(release.manifest);
  response.writeHead(200, { "Content-Type": "application/json" }).end(body);
});
await new Promise((resolve) => releaseServer.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${releaseServer.address().port}/Vellumbird/Desktop/`;
// Set before the driver starts: it and the app it starts inherit it.
process.env.VELLUMBIRD_RELEASE_BASE = base;

const ctx = useDriver();
let ai;
let app;
let opened;
let windowManager;

// Done by the first scenario, once useDriver's hooks have run.
async function setUp() {
  if (app) return;
  // The file dialogs are answered through the window manager (xdotool windowactivate).
  windowManager = await startWindowManager(ctx.display.display, ctx.home.dir);
  // A default "browser" for http(s) addresses that records what it is asked to open.
  const home = ctx.home.dir;
  mkdirSync(join(home, "data", "applications"), { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  opened = join(home, "opened.txt");
  const recorder = join(home, "browser.sh");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(recorder, 0o755);
  writeFileSync(
    join(home, "data", "applications", "vellumbird-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(home, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=vellumbird-test-browser.desktop\nx-scheme-handler/https=vellumbird-test-browser.desktop\n",
  );
  ai = await startScriptedAiServer({
    scenario: { routes: { "/v1/models": { json: { object: "list", data: MODELS.map((id) => ({ id, object: "model" })) } } } },
  });
  app = await openApp(ctx.driver);
}

after(async () => {
  if (app) await closeApp(app);
  await windowManager?.stop();
  await ai?.stop();
  await new Promise((resolve) => releaseServer.close(resolve));
  delete process.env.VELLUMBIRD_RELEASE_BASE;
});

/** The button reading `text`, once it is on screen (the first screen waits for the stores). */
async function button(text) {
  const locator = By.xpath(`//button[normalize-space(.)='${text}']`);
  await until(`the button "${text}"`, async () => (await app.findElements(locator)).length > 0, 10000);
  return app.findElement(locator);
}
const click = async (text) => (await button(text)).click();
const pageText = () => app.executeScript("return document.body.innerText");
const untilText = (what, timeout = 10000) => until(`"${what}" on screen`, async () => (await pageText()).includes(what), timeout);
const storage = (key) => app.executeScript("return JSON.parse(localStorage.getItem(arguments[0]))", key);

async function openSection(label) {
  await setUp();
  await click("设置");
  await click(label);
}

test("a model hidden on the settings page leaves the text workspace's drop-down and keeps its row", async () => {
  await openSection("模型管理");
  await replaceText(await app.findElement(By.css("input[placeholder^='http://localhost:11434']")), ai.url);
  await click("刷新模型列表");
  await untilText(`已发现模型列表 (${MODELS.length})`);
  const visionOn = await app.executeScript(
    "return [...document.querySelectorAll('[data-model]')].map((row) => [row.dataset.model, row.querySelector('input[type=checkbox]').checked])");
  assert.deepEqual(visionOn, [["qwen3:8b", false], ["llava:13b", true], ["gemma3:4b", false]]);

  await app.findElement(By.xpath("//li[@data-model='gemma3:4b']//button[normalize-space(.)='可见']")).click();
  await until("the row to read 已隐藏", async () =>
    (await app.findElement(By.css("li[data-model='gemma3:4b'] button")).getText()).includes("已隐藏"));
  assert.ok((await pageText()).includes(`已发现模型列表 (${MODELS.length})`));

  await click("文本翻译");
  await click("配置");
  const options = await app.executeScript(
    "const legend = [...document.querySelectorAll('legend')].find((l) => l.textContent.startsWith('运行模型'));" +
      "return [...legend.parentElement.querySelectorAll('select option')].map((o) => o.value)");
  assert.deepEqual(options, ["qwen3:8b", "llava:13b"]);
});

test("a theme tile changes the window's theme when it is the one in effect, and every tile keeps its own colours", async () => {
  await openSection("外观主题");
  const htmlTheme = () => app.executeScript("return document.documentElement.getAttribute('data-theme')");
  const tileBackground = (theme) =>
    app.executeScript(`return getComputedStyle(document.querySelector('button[data-theme="${theme}"]')).backgroundColor`);
  const tiles = await app.executeScript(
    "return [...document.querySelectorAll('[data-panel] button[data-theme]')].map((b) => b.dataset.theme)");
  assert.equal(tiles.length, 34);
  assert.deepEqual(tiles.slice(0, 4), ["light", "cupcake", "bumblebee", "emerald"]);
  assert.deepEqual(tiles.slice(-2), ["sunset", "abyss"]);

  await click("始终亮色");
  await until("emerald on the window", async () => (await htmlTheme()) === "emerald");
  const darkTileBefore = await tileBackground("dark");
  await app.findElement(By.css('button[data-theme="cupcake"]')).click();
  await until("cupcake on the window", async () => (await htmlTheme()) === "cupcake");
  assert.equal(await tileBackground("dark"), darkTileBefore, "a tile keeps its own colours");
  assert.notEqual(await tileBackground("dark"), await tileBackground("cupcake"));

  await click("始终暗色");
  await until("dim on the window", async () => (await htmlTheme()) === "dim");
  await app.findElement(By.css('button[data-theme="retro"]')).click();
  await app.findElement(By.css('button[data-theme="night"]')).click();
  await until("night on the window", async () => (await htmlTheme()) === "night");
  const config = await storage("app-config");
  assert.deepEqual([config.state.themeMode, config.state.lightTheme, config.state.darkTheme], ["dark", "retro", "night"]);
});

test("a built-in template saved as a copy is listed third and stored", async () => {
  await openSection("提示词管理");
  await app.findElement(By.xpath("//div[@data-template='HY-MT']//button[@aria-label='编辑']")).click();
  await click("另存为新模版");
  await until("the copy on the list", async () =>
    (await app.executeScript("return document.querySelectorAll('[data-template]').length")) === 3);
  const names = await app.executeScript("return [...document.querySelectorAll('[data-template] h4')].map((h) => h.textContent)");
  assert.deepEqual(names, ["HY-MT 官方模版", "TranslateGemma 官方模版", "HY-MT 官方模版 (Copy)"]);
  const stored = (await storage("prompt-templates")).state.templates;
  assert.equal(stored.length, 1);
  assert.match(stored[0].id, /^custom-\d+$/);
  assert.equal(stored[0].isBuiltIn, false);
});

const answerDialog = (title, path) => answerFileDialog(ctx.display.display, title, path);

test("a glossary exported through the save dialog comes back whole through the open dialog", async () => {
  const terms = [
    { src: "Vertrag", tgt: "合同" },
    { src: 'the "Party"', tgt: "当事人, 一方" },
    { src: "a,b", tgt: '"' },
  ];
  await openSection("术语库管理");
  await click("新建库");
  await replaceText(await app.findElement(By.xpath("//label[.//span[text()='库名称']]//input")), "legal");
  for (const { src, tgt } of terms) {
    await (await app.findElement(By.css("input[placeholder='原文']"))).sendKeys(src);
    await (await app.findElement(By.css("input[placeholder='译文']"))).sendKeys(tgt);
    await click("添加");
  }
  await click("保存术语库");
  await untilText("3 个词条");

  for (const form of ["csv", "json"]) {
    const file = join(ctx.home.dir, `legal-export.${form}`);
    rmSync(file, { force: true });
    await app.findElement(By.css("[data-glossary] summary")).click();
    await click(form.toUpperCase());
    await answerDialog("导出术语库", file);
    await until(`the ${form} file`, async () => existsSync(file), 10000);
    const written = readFileSync(file, "utf8");
    // The user's document: the mode the user's umask gives, not the program's private 0600.
    assert.equal((statSync(file).mode & 0o777).toString(8), (0o666 & ~process.umask()).toString(8));
    if (form === "csv") {
      assert.equal(written, '\uFEFFSource,Target\n"Vertrag","合同"\n"the ""Party""","当事人, 一方"\n"a,b",""""');
    } else {
      assert.equal(written, JSON.stringify(terms, null, 2));
    }

    await click("导入");
    await answerDialog("导入术语库", file);
    await untilText(`导入-legal-export.${form}`);
  }
  // A spreadsheet's UTF-16 export with Windows line ends: header dropped, fields trimmed.
  const spreadsheet = join(ctx.home.dir, "sheet-utf16.csv");
  writeFileSync(spreadsheet, Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('原文,译文\r\n  仲裁 , arbitration\r\nno comma\r\n"a ""b""",c\r\n', "utf16le")]));
  await click("导入");
  await answerDialog("导入术语库", spreadsheet);
  await untilText("导入-sheet-utf16.csv");

  const glossaries = (await storage("glossary-storage")).state.glossaries;
  assert.deepEqual(glossaries.map((g) => [g.name, g.terms]), [
    ["legal", terms],
    ["导入-legal-export.csv", terms],
    ["导入-legal-export.json", terms],
    ["导入-sheet-utf16.csv", [{ src: "仲裁", tgt: "arbitration" }, { src: 'a "b"', tgt: "c" }]],
  ]);
});

async function openAbout() {
  release.requests = [];
  await openSection("关于");
  await until("the check to end", async () =>
    (await app.executeScript("return document.querySelector('button[aria-label=\"检查更新\"]')?.disabled")) === false);
}

test("the update check against the release server: newer, same and broken manifests", async () => {
  release.manifest = {
    version: "9.0.0",
    notes: "新功能\n修复",
    platforms: { [PLATFORM]: { filename: "Vellumbird_9.0.0.deb" }, "windows-x86_64": { url: "https://example.org/x.msi" } },
  };
  await openAbout();
  await untilText("发现新版本 v9.0.0");
  assert.equal((await app.findElement(By.css("[data-version]")).getText()), `v${VERSION}`);
  assert.equal(release.requests.length, 1);
  assert.match(release.requests[0], /^\/Vellumbird\/Desktop\/version\.json\?t=\d{13}$/);
  assert.equal(await app.executeScript("return document.querySelector('[data-update] pre').textContent"), "新功能\n修复");
  await click("立即更新");
  await until("the installer's address to be opened", async () => existsSync(opened), 10000);
  assert.equal(readFileSync(opened, "utf8"), `${base}Vellumbird_9.0.0.deb\n`);

  release.manifest = { version: VERSION, notes: "", platforms: { [PLATFORM]: { filename: "same.deb" } } };
  await openAbout();
  await untilText("已是最新版本");
  await sleep(3500);
  assert.ok((await pageText()).includes("已是最新版本"), "after the automatic check it stays");
  await (await app.findElement(By.css("button[aria-label='检查更新']"))).click();
  await untilText("已是最新版本");
  await until("the manual result to go", async () => !(await pageText()).includes("已是最新版本"), 6000);
  assert.equal(release.requests.length, 2);

  release.manifest = "{ this is not json";
  await openAbout();
  await untilText("检查更新失败");
  assert.ok(!(await pageText()).includes("发现新版本"));
});
