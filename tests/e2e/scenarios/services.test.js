// The first run without a service, and a run against an OpenAI-compatible
// mock server from the npm registry that this project did not write.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { closeApp, openApp, stopProcess, until } from "../lib/harness.js";
import { useDriver } from "../lib/harness.js";
import { buttonText, outputText, textArea, translateButton, untilFirstScreen } from "../lib/textWorkspace.js";

const ctx = useDriver();
let mock;

after(async () => {
  if (mock) await stopProcess(mock);
});

/** A loopback port nothing listens on: taken from the system, then let go. */
async function closedPort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** Opens the app with `endpoint` stored and no model list from an earlier run. */
async function openWithEndpoint(endpoint) {
  const first = await openApp(ctx.driver);
  try {
    await first.executeScript(
      "localStorage.clear(); localStorage.setItem('app-config', arguments[0])",
      JSON.stringify({ state: { ollamaEndpoint: endpoint }, version: 0 }),
    );
  } finally {
    await closeApp(first);
  }
  const app = await openApp(ctx.driver);
  await untilFirstScreen(app);
  return app;
}

const bodyText = (app) => app.executeScript("return document.body.textContent");

test("first run with nothing listening: the words say what is wrong and what to do, and nothing is sent", async () => {
  const endpoint = `http://127.0.0.1:${await closedPort()}`;
  const app = await openWithEndpoint(endpoint);
  try {
    await until("the notice", async () => (await bodyText(app)).includes(`${endpoint} 上的 AI 服务没有应答（连接不上）。`), 10000);
    assert.ok((await bodyText(app)).includes("请先启动本地的 AI 服务"));
    await (await textArea(app)).sendKeys("Hello");
    const button = await translateButton(app);
    assert.equal(await button.isEnabled(), false);
    assert.equal(await button.getAttribute("title"), `无法翻译：${endpoint} 上的 AI 服务没有应答（连接不上）。`);
    const text = await bodyText(app);
    for (const internal of ["invalid args", "invalid type", "error sending request", "stream_ai_completion"])
      assert.ok(!text.includes(internal), `no internal text: ${internal}`);

    await (await app.findElement(By.xpath("//button[normalize-space(.)='打开模型设置']"))).click();
    await until("the model settings page", async () => (await bodyText(app)).includes("AI 服务配置"));
    assert.ok((await bodyText(app)).includes("末尾带不带 /v1 都可以"));
    await (await app.findElement(By.xpath("//button[normalize-space(.)='刷新模型列表']"))).click();
    await until("the refresh failure in words", async () => (await bodyText(app)).includes(`${endpoint} 上的 AI 服务没有应答（连接不上）。`), 10000);
  } finally {
    await closeApp(app);
  }
});

/** Starts the npm mock server on a free loopback port with `config` (its YAML rules). */
async function startMock(config) {
  const require = createRequire(import.meta.url);
  const main = require.resolve("@dwmkerr/mock-llm/dist/main.js");
  const file = join(ctx.home.dir, "mock-llm.yaml");
  writeFileSync(file, config);
  const port = await closedPort();
  const child = spawn(process.execPath, [main, "--config", file], {
    env: { ...process.env, HOST: "127.0.0.1", PORT: String(port) },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  child.stdout.on("data", (chunk) => (out += chunk));
  child.stderr.on("data", (chunk) => (out += chunk));
  await until("the mock server to listen", async () => out.includes("server running"), 15000);
  return { child, url: `http://127.0.0.1:${port}/v1` };
}

test("an OpenAI-compatible mock server from npm, addressed with /v1: the service is named, the thinking kept out", async () => {
  const { child, url } = await startMock(`rules:
  - path: "/v1/models"
    method: "GET"
    response:
      status: 200
      content: |
        {"object": "list", "data": [{"id": "mock-thinker", "object": "model", "owned_by": "vllm"}]}
  - path: "/v1/chat/completions"
    method: "POST"
    match: "@"
    response:
      status: 200
      content: |
        {"id": "chatcmpl-1", "object": "chat.completion", "model": "mock-thinker",
         "choices": [{"index": 0, "message": {"role": "assistant", "content": "<think>cat is chat</think>Le chat dort."}, "finish_reason": "stop"}]}
`);
  mock = child;
  const app = await openWithEndpoint(url);
  try {
    await until("the mock model to be current", async () => (await bodyText(app)).includes("mock-thinker"), 10000);
    await (await app.findElement(By.xpath("//button[@aria-label='配置']"))).click();
    await until("the service's name over the model drop-down", async () => (await bodyText(app)).includes("运行模型 (vLLM)"));
    await (await textArea(app)).sendKeys("猫在睡觉。");
    await (await translateButton(app)).click();
    await until("the answer", async () => (await outputText(app)) === "Le chat dort." && (await buttonText(app)) === "翻译", 15000);
    assert.equal(await app.executeScript("return document.body.textContent.includes('cat is chat')"), false);
    const history = JSON.parse(await app.executeScript("return localStorage.getItem('app-config')")).state.history;
    assert.equal(history[0].tgt, "Le chat dort.");
  } finally {
    await closeApp(app);
  }
});
