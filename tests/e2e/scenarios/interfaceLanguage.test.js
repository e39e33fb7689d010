// The interface language in the real window: chosen on the appearance page it
// applies at once, with no reload, to the page, the tray menu and the file
// dialogs; "follow the system" takes the session's locale. In English no Han
// character is left in the text workspace, the document workspace and its
// records, the settings sections and the editors and dialogs opened there.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { By, Key } from "selenium-webdriver";
import {
  closeApp, openApp, startDisplay, startDriver, startSessionBus, startWindowManager, tempHome, until,
  xdotool,
} from "../lib/harness.js";
import { startTrayWatcher } from "../lib/trayWatcher.js";

/** The session's language as the host's locale sees it; the other locale variables are removed so LANG decides. */
const locale = (lang) => ({ LANG: lang, LANGUAGE: null, LC_ALL: null, LC_MESSAGES: null });

let display, bus, watcher, wm;

before(async () => {
  display = await startDisplay();
  bus = await startSessionBus();
  const env = { ...process.env, DISPLAY: display.display, DBUS_SESSION_BUS_ADDRESS: bus.address };
  watcher = await startTrayWatcher(env);
});
after(async () => {
  await wm?.stop();
  await watcher?.stop();
  await bus?.stop();
  await display?.stop();
});

/** Runs `body` with a window of its own home, started under `env`. */
async function withApp(env, body) {
  const home = tempHome();
  const driver = await startDriver(display.display, home.dir, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address, ...env } });
  const app = await openApp(driver);
  try {
    await body(app);
  } finally {
    await closeApp(app);
    await driver.stop();
    home.remove();
  }
}

const tab = (app, name) => app.findElement(By.xpath(`//*[@role='tab' and normalize-space(.)='${name}']`));
const button = (app, name) => app.findElement(By.xpath(`//button[@aria-label='${name}' or normalize-space(.)='${name}']`));
const tabTexts = async (app) =>
  Promise.all((await app.findElements(By.css("header [role='tab']"))).map((element) => element.getText()));

async function chooseLanguage(app, settingsTab, appearance, value) {
  await (await tab(app, settingsTab)).click();
  await (await tab(app, appearance)).click();
  const select = await app.findElement(By.css("[data-setting='interface-language']"));
  await app.executeScript(
    "arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('change', { bubbles: true }))",
    select,
    value,
  );
}

/**
 * The Han texts the page shows or speaks now: text, and the names, titles and
 * placeholders of its elements. Left out are each language's own name in the
 * language choice and the prompt templates' texts, which are what the model is
 * sent, not words of the interface.
 */
const hanTexts = (app) =>
  app.executeScript(`
    const han = /\\p{Script=Han}/u;
    const spared = (node) => node.closest("[data-setting='interface-language'] option, [data-template] pre, [data-preview]");
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (han.test(node.data) && !spared(node.parentElement)) found.push(node.data.trim());
    }
    for (const element of document.body.querySelectorAll("[aria-label], [title], [placeholder], [aria-description]")) {
      for (const name of ["aria-label", "title", "placeholder", "aria-description"]) {
        const value = element.getAttribute(name);
        if (value && han.test(value) && !spared(element)) found.push(name + "=" + value);
      }
    }
    return found;
  `);

async function assertNoHan(app, view) {
  assert.deepEqual(await hanTexts(app), [], `Han characters left in ${view}`);
}

test("switches to English and back at once, with no reload; in English no Han character is left", async () => {
  await withApp(locale("zh_CN.UTF-8"), async (app) => {
    await until("the window's tabs", async () => (await tabTexts(app)).includes("设置"));
    await app.executeScript("window.__sameDocument = true");
    await chooseLanguage(app, "设置", "外观主题", "en");
    await until("the tabs in English", async () => (await tabTexts(app)).join("|") === "Text|Documents|Settings");
    assert.equal(await app.executeScript("return window.__sameDocument === true"), true, "the page was reloaded");
    assert.equal(await app.executeScript("return document.documentElement.lang"), "en");

    // Every settings section, then the editors and the dialogs they open.
    const sections = await app.findElements(By.css("[role='tablist'][aria-orientation='vertical'] [role='tab']"));
    for (const section of sections) {
      await section.click();
      await assertNoHan(app, `the settings section ${await section.getText()}`);
    }
    await (await tab(app, "Prompts")).click();
    await (await button(app, "New")).click();
    await assertNoHan(app, "a new template");
    await (await button(app, "Cancel")).click();
    await (await tab(app, "Glossaries")).click();
    await (await button(app, "New glossary")).click();
    await (await app.findElement(By.css("input[placeholder='Source']"))).sendKeys("a");
    await (await app.findElement(By.css("input[placeholder='Translation']"))).sendKeys("b");
    await (await button(app, "Add")).click();
    await assertNoHan(app, "a new glossary with a term");
    await (await button(app, "Save glossary")).click();
    await until("the glossary's card", async () => (await app.findElements(By.css("[data-glossary]"))).length > 0);
    await (await app.findElement(By.css("[data-glossary] button[aria-label='Delete']"))).click();
    await until("the deletion question", async () => (await app.findElements(By.css("[role='dialog']"))).length > 0);
    await assertNoHan(app, "the glossary deletion question");
    await app.actions().sendKeys(Key.ESCAPE).perform();

    // The text workspace, idle and with its history and close question open.
    await (await tab(app, "Text")).click();
    await assertNoHan(app, "the text workspace");
    await (await app.findElement(By.css("header button[aria-label='Close']"))).click();
    await until("the close question", async () => (await app.findElements(By.css("[role='dialog']"))).length > 0);
    await assertNoHan(app, "the close question");
    await app.actions().sendKeys(Key.ESCAPE).perform();

    // The document workspace and its translation records.
    await (await tab(app, "Documents")).click();
    await assertNoHan(app, "the document workspace");
    await (await button(app, "Translation records")).click();
    await until("the records to open", async () => (await app.findElements(By.css("[role='dialog']"))).length > 0);
    await assertNoHan(app, "the translation records");
    await app.actions().sendKeys(Key.ESCAPE).perform();

    await chooseLanguage(app, "Settings", "Appearance", "zh-CN");
    await until("the tabs in Chinese", async () => (await tabTexts(app)).join("|") === "文本翻译|文档翻译|设置");
    assert.equal(await app.executeScript("return window.__sameDocument === true"), true, "the page was reloaded");
  });
});

test("following the system takes the session's locale", async () => {
  for (const [lang, tabs] of [
    ["en_US.UTF-8", "Text|Documents|Settings"],
    ["zh_CN.UTF-8", "文本翻译|文档翻译|设置"],
  ]) {
    await withApp(locale(lang), async (app) => {
      await until("the window's tabs", async () => (await tabTexts(app)).length === 3);
      const [settings, appearance] = (await tabTexts(app))[0] === "Text" ? ["Settings", "Appearance"] : ["设置", "外观主题"];
      await chooseLanguage(app, settings, appearance, "system");
      await until(`the tabs under ${lang}`, async () => (await tabTexts(app)).join("|") === tabs);
    });
  }
});

test("the tray menu and the file dialogs follow the chosen language", async () => {
  const wmHome = tempHome();
  after(() => wmHome.remove());
  wm = await startWindowManager(display.display, wmHome.dir);
  // The earlier windows registered items of their own: the watcher speaks to the last one, this window's.
  const mark = watcher.said().length;
  await withApp(locale("zh_CN.UTF-8"), async (app) => {
    await until("this window's item", () => watcher.said().slice(mark).includes("registered "));
    assert.equal(await watcher.panel("labels", "labels"), "labels 退出|显示/隐藏");
    await chooseLanguage(app, "设置", "外观主题", "en");
    await until("the tray menu in English", async () => (await watcher.panel("labels", "labels")) === "labels Quit|Show/Hide");

    // A save dialog the page gives no title: the host's own, in English.
    app.executeScript("window.vellumbirdHost.invoke('dialog_save_file', {})").catch(() => {});
    await until("the save dialog", async () =>
      (await xdotool(display.display, "search", "--onlyvisible", "--name", "^Save File$")).length > 0, 10000);
    await xdotool(display.display, "key", "--clearmodifiers", "Escape");

    await chooseLanguage(app, "Settings", "Appearance", "zh-CN");
    await until("the tray menu in Chinese", async () => (await watcher.panel("labels", "labels")) === "labels 退出|显示/隐藏");
  });
});
