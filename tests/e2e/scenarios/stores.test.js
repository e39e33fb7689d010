// The four persisted stores on the real application: changes made through
// the settings pages and the text workspace are in local storage at once,
// come back after a restart with the same home folder, and are in force for
// the next translation. The API key goes to the host's key store (here its
// private file, since no Secret Service answers) and never into local storage.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { closeApp, openApp, replaceText, sleep, startDisplay, startDriver, tempHome, until } from "../lib/harness.js";
import { startScriptedAiServer } from "../../server/scripted_ai_server.mjs";
import { translateAndWait, typeInput, untilFirstScreen } from "../lib/textWorkspace.js";

const KEY = "sk-e2e-stores-5f3a9c";
const MODELS = ["scripted-model", "second-model"];
const ROUTES = {
  "/v1/models": { json: { object: "list", data: MODELS.map((id) => ({ id, object: "model" })) } },
  "/v1/chat/completions": { pieces: ["Bonjour ", "le monde."] },
};
const STORE_KEYS = ["app-config", "model-storage", "prompt-templates", "glossary-storage"];

let display, home, driver, ai, savedBus;
before(async () => {
  display = await startDisplay();
  home = tempHome();
  // No session bus answers, so no Secret Service does: the key goes to the private file.
  savedBus = process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${join(home.dir, "no-bus")}`;
  driver = await startDriver(display.display, home.dir);
  ai = await startScriptedAiServer({ scenario: { routes: ROUTES } });
});
after(async () => {
  await ai?.stop();
  await driver?.stop();
  await display?.stop();
  home?.remove();
  if (savedBus === undefined) delete process.env.DBUS_SESSION_BUS_ADDRESS;
  else process.env.DBUS_SESSION_BUS_ADDRESS = savedBus;
});

const byText = (app, tag, text) => app.findElement(By.xpath(`//${tag}[normalize-space(.)='${text}']`));
const press = async (app, text) => (await byText(app, "button", text)).click();
const openTab = async (app, label) => (await app.findElement(By.xpath(`//button[@role='tab'][normalize-space(.)='${label}']`))).click();
const openSection = async (app, label) => {
  await openTab(app, "设置");
  await press(app, label);
};
const field = (app, label) => app.findElement(By.xpath(`//label[.//span[normalize-space(.)='${label}']]//*[self::input or self::textarea]`));
const bodyText = (app) => app.executeScript("return document.body.innerText");

/** Every local-storage entry of the page, as stored text. */
const localStorageEntries = (app) => app.executeScript("return Object.assign({}, window.localStorage)");

/** Chooses the option whose label starts with `label` in the configuration panel's drop-down under `heading`. */
async function choose(app, heading, label) {
  const select = await app.findElement(By.xpath(`//fieldset[legend[normalize-space(.)='${heading}']]//select`));
  const option = await select.findElement(By.xpath(`.//option[starts-with(normalize-space(.), '${label}')]`));
  await option.click();
  await until(`${heading} to show ${label}`, async () =>
    (await app.executeScript("return arguments[0].selectedOptions[0].textContent", select)).startsWith(label), 3000);
}

test("a change in each store survives a restart and is in force; the key lives in the key file only", async () => {
  const first = await openApp(driver);
  let storedBefore;
  try {
    await untilFirstScreen(first);
    // app-config and model-storage: the service page.
    await openSection(first, "模型管理");
    await replaceText(await field(first, "API Endpoint 地址"), ai.url);
    await replaceText(await field(first, "API Key (可选)"), KEY);
    await press(first, "刷新模型列表");
    await until("the two models", async () => (await bodyText(first)).includes("已发现模型列表 (2)"), 5000);
    const visionSwitch = await first.findElement(By.xpath(
      `//li[.//*[normalize-space(.)='second-model']]//label[contains(normalize-space(.), 'Vision 模型')]//input`));
    await visionSwitch.click();
    await until("second-model marked as vision", () => visionSwitch.isSelected(), 3000);

    // app-config: the appearance page.
    await openSection(first, "外观主题");
    await press(first, "始终暗色");
    await until("the dark theme", async () =>
      (await first.executeScript("return document.documentElement.getAttribute('data-theme')")) === "dim", 3000);

    // prompt-templates: a new template.
    await openSection(first, "提示词管理");
    await press(first, "新建");
    await replaceText(await field(first, "模版名称"), "E2E 模版");
    await replaceText(await field(first, "模版内容"), "E2E {{sourceCode}}>{{targetCode}}: {{text}}");
    await press(first, "保存");
    await until("the new template in the list", async () => (await bodyText(first)).includes("E2E 模版"), 3000);

    // glossary-storage: a new glossary with two terms.
    await openSection(first, "术语库管理");
    await press(first, "新建库");
    await replaceText(await field(first, "库名称"), "E2E 术语");
    for (const [src, tgt] of [["Hello", "Bonjour"], ["world", "monde"]]) {
      await (await first.findElement(By.css("input[placeholder='原文']"))).sendKeys(src);
      await (await first.findElement(By.css("input[placeholder='译文']"))).sendKeys(tgt);
      await press(first, "添加");
    }
    await press(first, "保存术语库");
    await until("the new glossary in the list", async () => (await bodyText(first)).includes("2 个词条"), 3000);

    // The workspace's configuration panel: model, template, glossary, temperature.
    await openTab(first, "文本翻译");
    await (await first.findElement(By.xpath("//button[@aria-label='配置']"))).click();
    // The service tells no owner, so the label names its address.
    await choose(first, `运行模型 (${new URL(ai.url).host})`, "second-model");
    await choose(first, "翻译提示词模版", "E2E 模版");
    await choose(first, "专业术语库", "E2E 术语 (2 词)");
    const slider = await first.findElement(By.css("input[type='range']"));
    await slider.sendKeys(Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT);
    await until("the temperature to read 0.3", async () => (await bodyText(first)).includes("Temperature: 0.3"), 3000);

    await sleep(300); // the last key write may still be on its way to the host
    storedBefore = await localStorageEntries(first);
  } finally {
    await closeApp(first);
  }

  // What the stores wrote, member by member.
  const parsed = Object.fromEntries(STORE_KEYS.map((key) => [key, JSON.parse(storedBefore[key])]));
  for (const key of STORE_KEYS) {
    assert.equal(storedBefore[key], JSON.stringify(parsed[key]), `${key} is compact JSON`);
    assert.deepEqual(Object.keys(parsed[key]), ["state", "version"], key);
    assert.equal(parsed[key].version, 0, key);
  }
  const config = parsed["app-config"].state;
  assert.deepEqual(
    Object.keys(config),
    ["ollamaEndpoint", "themeMode", "lightTheme", "darkTheme", "customPrompt", "temperature", "top_p", "history", "onBlockError",
     "globalShortcut", "shortcutNoticeSeen", "closeAction", "trayMissingNoticeSeen", "keepHistory", "checkForUpdates",
     "interfaceLanguage"],
  );
  assert.equal(config.ollamaEndpoint, ai.url);
  assert.equal(config.themeMode, "dark");
  assert.equal(config.temperature, 0.3);
  const models = parsed["model-storage"].state;
  assert.deepEqual(Object.keys(models), ["modelConfigs", "detectedModels", "currentModelId"]);
  assert.equal(models.currentModelId, "second-model");
  assert.equal(models.modelConfigs["second-model"].isVision, true);
  assert.deepEqual(models.detectedModels.map((m) => m.id), MODELS);
  const templates = parsed["prompt-templates"].state;
  assert.deepEqual(templates.templates.map((t) => t.name), ["E2E 模版"], "only user templates are stored");
  assert.equal(templates.manualTemplateId, templates.templates[0].id);
  assert.match(templates.manualTemplateId, /^custom-\d+$/);
  const glossaries = parsed["glossary-storage"].state;
  assert.equal(glossaries.glossaries.length, 1);
  assert.deepEqual(glossaries.glossaries[0].terms, [{ src: "Hello", tgt: "Bonjour" }, { src: "world", tgt: "monde" }]);
  assert.equal(glossaries.activeGlossaryId, glossaries.glossaries[0].id);

  // The key: in the private file, nowhere in local storage.
  const keyFile = join(home.dir, "config", "vellumbird", "api-key");
  assert.equal(readFileSync(keyFile, "utf8"), KEY);
  assert.equal(statSync(keyFile).mode & 0o777, 0o600);
  for (const [name, value] of Object.entries(storedBefore)) {
    assert.equal(name.includes(KEY) || value.includes(KEY), false, `local storage entry ${name} holds the key`);
  }

  const second = await openApp(driver);
  try {
    // The first screen already wears the stored theme.
    await untilFirstScreen(second);
    assert.equal(await second.executeScript("return document.documentElement.getAttribute('data-theme')"), "dim");
    // Loading changes nothing that was stored.
    await until("the start-up model refresh", async () => (await ai.requests()).some((r) => r.path === "/v1/models"), 5000);
    await sleep(300);
    const storedAfter = await localStorageEntries(second);
    for (const key of STORE_KEYS) assert.equal(storedAfter[key], storedBefore[key], key);

    // The pages show the restored values, the key read back from its file.
    await openSection(second, "模型管理");
    assert.equal(await (await field(second, "API Endpoint 地址")).getAttribute("value"), ai.url);
    assert.equal(await (await field(second, "API Key (可选)")).getAttribute("value"), KEY);
    await openSection(second, "提示词管理");
    const listed = await bodyText(second);
    assert.ok(listed.indexOf("TranslateGemma 官方模版") < listed.indexOf("E2E 模版"), "the user template follows the built-ins");

    // The next translation uses all of it.
    await openTab(second, "文本翻译");
    await ai.reset();
    await typeInput(second, "Hello world");
    await translateAndWait(second);
    const [request] = (await ai.requests()).filter((r) => r.path === "/v1/chat/completions");
    const body = JSON.parse(request.body);
    assert.equal(body.model, "second-model");
    assert.equal(body.temperature, Math.fround(0.3), "the host sends the temperature as its 32-bit value");
    const auth = request.headers.find(([name]) => name.toLowerCase() === "authorization");
    assert.deepEqual(auth?.[1], `Bearer ${KEY}`);
    const prompt = body.messages[0].content;
    assert.match(prompt, /^\n<glossary>\nThe following is a list of specialized terms\. You MUST use the provided translations:\n- Hello -> Bonjour\n- world -> monde\n<\/glossary>\n\nE2E (auto|en)>zh-Hans: Hello world$/);
  } finally {
    await closeApp(second);
  }
});
