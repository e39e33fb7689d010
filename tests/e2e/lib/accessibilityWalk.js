// axe-core over every view of the real window in one interface language and
// in a light and a dark theme: the text workspace idle and with a result, the
// document workspace with a document, the comparison reader, each settings
// section with its editors, and every dialog a user can open from them.
// A view fails on any serious or critical violation, which is printed. Each
// language runs as a scenario file of its own, so each stays within the
// runner's time per file.
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { axeAudit } from "./axe.js";
import { closeApp, until, useDriver } from "./harness.js";
import { chooseExport, chooseTab, paragraph, useDocumentService } from "./documentWorkspace.js";
import { outputAction, outputText, translateButton, typeInput } from "./textWorkspace.js";

/**
 * The interface languages the views are checked in: how a session is put into
 * the language, and the texts by which the walk finds what it presses there.
 */
const LANGUAGES = [
  {
    name: "简体中文",
    choose: async () => {},
    texts: {
      tabs: { text: "文本翻译", document: "文档翻译", settings: "设置" },
      history: "历史",
      close: "关闭",
      compare: "对照阅读",
      journal: "翻译记录",
      clear: "清空",
      exportFormat: "译文 Markdown (.md)",
      newTemplate: "新建",
      newGlossary: "新建库",
      cancel: "取消",
      appearance: "外观主题",
      themeModes: { light: "始终亮色", dark: "始终暗色" },
    },
  },
  {
    name: "English",
    choose: async (app) => {
      await chooseTab(app, "设置");
      await click(app, By.xpath("//*[@role='tab' and normalize-space(.)='外观主题']"));
      const select = await app.findElement(By.css("[data-setting='interface-language']"));
      await app.executeScript(
        "arguments[0].value = 'en'; arguments[0].dispatchEvent(new Event('change', { bubbles: true }))",
        select,
      );
      await until("the page in English", async () => (await app.executeScript("return document.documentElement.lang")) === "en");
      // Back where the session starts: the document workspace, ready for the import.
      await chooseTab(app, "Documents");
    },
    texts: {
      tabs: { text: "Text", document: "Documents", settings: "Settings" },
      history: "History",
      close: "Close",
      textCompare: "Side by side",
      compare: "Side-by-side reader",
      journal: "Translation records",
      clear: "Clear",
      exportFormat: "Translation Markdown (.md)",
      newTemplate: "New",
      newGlossary: "New glossary",
      cancel: "Cancel",
      appearance: "Appearance",
      themeModes: { light: "Always light", dark: "Always dark" },
    },
  },
];


const press = async (app, ...keys) => app.actions().sendKeys(...keys).perform();
const dialogs = async (app) => (await app.findElements(By.css("[role='dialog']"))).length;
const click = async (app, locator) => (await app.findElement(locator)).click();
const named = (name) => By.xpath(`//button[@aria-label='${name}' or normalize-space(.)='${name}']`);

/** Opens a dialog by `open`, checks the page with it, and closes it with Escape. */
async function checkDialog(app, audit, view, open) {
  const before = await dialogs(app);
  await open();
  await until(`${view} to open`, async () => (await dialogs(app)) > before, 5000);
  await audit.check(app, view);
  await press(app, Key.ESCAPE);
  await until(`${view} to close`, async () => (await dialogs(app)) === before, 5000);
}

/** Every view and dialog, in the theme now applied. */
async function walkViews(app, audit, t, theme) {
  const where = (view) => `${view} (${theme})`;

  await chooseTab(app, t.tabs.text);
  await audit.check(app, where("text workspace"));
  await checkDialog(app, audit, where("comparison reader of the text"), () => outputAction(app, t.textCompare ?? t.compare));
  await checkDialog(app, audit, where("history"), () => click(app, named(t.history)));
  await checkDialog(app, audit, where("close question"), () => click(app, By.css(`header button[aria-label='${t.close}']`)));

  await chooseTab(app, t.tabs.document);
  await audit.check(app, where("document workspace with a document"));
  await checkDialog(app, audit, where("comparison reader of the document"), () => click(app, named(t.compare)));
  await checkDialog(app, audit, where("job list"), () => click(app, named(t.journal)));
  await checkDialog(app, audit, where("partial export question"), () => chooseExport(app, t.exportFormat));
  await checkDialog(app, audit, where("clear question"), () => click(app, named(t.clear)));

  await chooseTab(app, t.tabs.settings);
  const sections = await app.findElements(By.css("[role='tablist'][aria-orientation='vertical'] [role='tab']"));
  for (const section of sections) {
    const label = await section.getText();
    await section.click();
    await audit.check(app, where(`settings, ${label}`));
  }
  await click(app, By.css("[role='tablist'][aria-orientation='vertical'] [role='tab']:nth-child(3)"));
  await click(app, named(t.newTemplate));
  await audit.check(app, where("settings, a new template"));
  await click(app, By.css("[role='tablist'][aria-orientation='vertical'] [role='tab']:nth-child(4)"));
  await click(app, named(t.newGlossary));
  await audit.check(app, where("settings, a new glossary"));
  await click(app, named(t.cancel));
}

/** Registers the walk in the interface language named `name` ("简体中文", "English"). */
export function checkViewsIn(name) {
  const language = LANGUAGES.find((candidate) => candidate.name === name);
  if (!language) throw new Error(`no walk for the interface language ${name}`);
  const ctx = useDriver();
  const service = useDocumentService(ctx);
  test(`every view passes axe-core's serious and critical rules, light and dark (${language.name})`, async () => {
    const t = language.texts;
    const audit = axeAudit();
    const app = await service.open({ pieces: ["Der erste ", "Absatz.\n\n", "Der zweite Absatz."], interval_ms: 20 });
    try {
      await language.choose(app);
      // A document with two blocks, neither translated: the export asks how to go on.
      await service.importDocument(app, service.writeText("brief.txt", `${paragraph(1)}\n\n${paragraph(2)}`), 2);
      await chooseTab(app, t.tabs.text);
      await audit.check(app, "text workspace, idle (system theme)");
      await typeInput(app, "第一段。\n\n第二段。");
      await (await translateButton(app)).click();
      await until("the answer", async () => ((await outputText(app)) ?? "").includes("Der zweite Absatz."));

      for (const theme of ["light", "dark"]) {
        await chooseTab(app, t.tabs.settings);
        await click(app, named(t.appearance));
        await click(app, named(t.themeModes[theme]));
        await walkViews(app, audit, t, theme);
      }
      audit.assertClean();
    } finally {
      await closeApp(app);
    }
  });
}
