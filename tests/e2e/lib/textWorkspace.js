// The text workspace against the scripted AI service: a home folder whose
// stored endpoint is the service's, and the workspace's controls found by the
// texts and placeholders the user sees.
import { after } from "node:test";
import { By, Key } from "selenium-webdriver";
import { startScriptedAiServer } from "../../server/scripted_ai_server.mjs";
import { closeApp, openApp, until } from "./harness.js";

export const MODEL = "scripted-model";
export const MODELS_REPLY = { json: { object: "list", data: [{ id: MODEL, object: "model" }] } };

/**
 * Starts the scripted service and, in a first session on `driver`, stores its
 * address as the endpoint, so every later session in that home folder uses it.
 */
export async function startServiceForHome(driver, routes = { "/v1/models": MODELS_REPLY }) {
  const ai = await startScriptedAiServer({ scenario: { routes } });
  const first = await openApp(driver);
  try {
    await first.executeScript(
      "localStorage.setItem('app-config', arguments[0])",
      JSON.stringify({ state: { ollamaEndpoint: ai.url }, version: 0 }),
    );
  } finally {
    await closeApp(first);
  }
  return ai;
}

/** Opens the app with `chat` as the service's completion reply; resolves once the scripted model is current. */
export async function openWithChat(driver, ai, chat, open = openApp) {
  await ai.setScenario({ routes: { "/v1/models": MODELS_REPLY, "/v1/chat/completions": chat } });
  await ai.reset();
  const app = await open(driver);
  await until("the scripted model to be current", async () =>
    (await app.executeScript("return document.body.textContent")).includes(MODEL));
  return app;
}

/**
 * The scripted service a file's text scenarios share: started with the first
 * scenario (the file's driver hooks must have run by then), stopped after the last.
 */
export function useChatService(ctx) {
  let ai;
  after(async () => {
    await ai?.stop();
  });
  return {
    /** Opens the app with `chat` as the completion reply; resolves once the model is current. */
    async open(chat) {
      ai ??= await startServiceForHome(ctx.driver);
      return openWithChat(ctx.driver, ai, chat);
    },
    requests: () => chatRequests(ai),
  };
}

/** Waits until the first screen is drawn (the stores load before it, the API key from the host included). */
export const untilFirstScreen = (app) =>
  until("the first screen", async () => (await app.findElements(By.css("[role='tab']"))).length === 3, 10000);

// Found by their texts in either interface language.
export const textArea = (app) =>
  app.findElement(By.css(
    "textarea[placeholder='输入文本，或粘贴图片 (仅支持多模态模型)...'], textarea[placeholder='Type text, or paste an image (vision models only)...']",
  ));
const TRANSLATE_TEXTS = ["翻译", "停止", "继续", "Translate", "Stop"];
export const translateButton = (app) =>
  app.findElement(By.xpath(`//button[${TRANSLATE_TEXTS.map((text) => `normalize-space(.)='${text}'`).join(" or ")}]`));
export const buttonText = async (app) => (await translateButton(app)).getText();

/** The completion requests the scripted service `ai` received, in order. */
export const chatRequests = async (ai) => (await ai.requests()).filter((r) => r.path === "/v1/chat/completions");

/** Types `text` into the input (a line feed is a plain Enter) and waits until the input holds it. */
export async function typeInput(app, text) {
  // WebDriver drops a bare "\n"; the Enter key is what a user presses.
  await (await textArea(app)).sendKeys(...text.split("\n").flatMap((line, i) => (i === 0 ? [line] : [Key.ENTER, line])));
  await until("the input to be typed", async () => (await (await textArea(app)).getAttribute("value")) === text);
}

/** The output pane's rendered answer as text, or null while it shows its placeholder. */
export const outputText = (app) =>
  app.executeScript("const body = document.querySelector('section.group\\\\/output .markdown-body'); return body ? body.textContent : null");

/** Starts a translation and waits until an answer is shown and the run has ended. */
export async function translateAndWait(app, timeoutMs = 15000) {
  await (await translateButton(app)).click();
  await until("the whole answer", async () => (await outputText(app)) !== null && (await buttonText(app)) === "翻译", timeoutMs);
}

/** Clicks an action of the output pane by its tooltip, with the pointer over the pane as a user's would be. */
export async function outputAction(app, tip) {
  const button = await app.findElement(By.css(`button[title='${tip}']`));
  await app.actions().move({ origin: button }).click().perform();
}
