// Document runs with parallel requests, against the scripted AI service: with
// the service's "并行请求数" at 3, three blocks are in flight at once, every
// answer lands on its own block in order on screen and in the export, each
// request carries the previous block's source as context, and a stop mid-run
// ends every request in flight and resumes with 继续.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { answerFileDialog, closeApp, until, useDriver } from "../lib/harness.js";
import { buttonText, translateButton } from "../lib/textWorkspace.js";
import { cards, chooseExport, paragraph, promptOf, setParallelRequests, statuses, useDocumentService } from "../lib/documentWorkspace.js";

const ctx = useDriver();
const service = useDocumentService(ctx);

// Each answer names its block: the block's "[[Bn]]" tag, taken from the request (the last one in it is the block's
// own, as the context comes first and is cut to a tail that holds no tag).
const ANSWER = { pieces: ["译", "{{echo}}", "。"], echo: "\\[\\[B[0-9]+\\]\\]", interval_ms: 400 };
const COUNT = 9;
const source = (n) => `[[B${n}]] ${paragraph(n)}`;
const translation = (n) => `译[[B${n}]]。`;

test("with 3 parallel requests the blocks land in order on screen and in the export, and a stop mid-run resumes with 继续", async () => {
  const app = await service.open(ANSWER);
  try {
    await setParallelRequests(app, 3);
    const path = service.writeText("parallel.txt", Array.from({ length: COUNT }, (_, i) => source(i + 1)).join("\n\n"));
    await service.importDocument(app, path, COUNT);

    await (await translateButton(app)).click();
    // Three requests are out before the first answer has ended.
    await until("three requests in flight", async () => (await service.requests()).length === 3, 5000);
    assert.ok(!(await statuses(app)).includes("done"));
    await until("the first three blocks", async () => (await statuses(app)).slice(0, 3).every((s) => s === "done"), 10000);
    await until("the next three to start", async () => (await service.requests()).length === 6, 5000);

    await (await translateButton(app)).click();
    await until("the run to stop", async () => (await buttonText(app)) === "继续", 5000);
    const stopped = await cards(app);
    assert.deepEqual(stopped.map((card) => card.status), [...Array(3).fill("done"), ...Array(3).fill("translating"), ...Array(3).fill("pending")]);
    assert.deepEqual(stopped.slice(0, 3).map((card) => card.translation), [1, 2, 3].map(translation));
    // Every request in flight was let go.
    await until("the service to see blocks 4-6 leave", async () => (await service.requests()).slice(3).every((r) => r.client_closed), 5000);

    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((status) => status === "done"), 20000);
    assert.equal(await buttonText(app), "翻译");
    const done = await cards(app);
    assert.deepEqual(done.map((card) => card.translation), Array.from({ length: COUNT }, (_, i) => translation(i + 1)));

    const sent = await service.requests();
    assert.equal(sent.length, 12, "blocks 1-6, then 4-9 again");
    const prompts = sent.map(promptOf);
    // Each request names one block; the resumed run asked for blocks 4 to 9, each once.
    const tagOf = (prompt) => prompt.match(/\[\[B[0-9]+\]\]/g)?.at(-1);
    assert.deepEqual(prompts.slice(6).map(tagOf).sort(), [4, 5, 6, 7, 8, 9].map((n) => `[[B${n}]]`).sort());
    for (const prompt of prompts) {
      const n = Number(tagOf(prompt).slice(3, -2));
      if (n === 1) assert.ok(!prompt.includes("[Previous Context]"), prompt);
      // The context is the previous block's source (its last 500 characters), not its translation.
      else assert.ok(prompt.startsWith(`[Previous Context]: ...${source(n - 1).slice(-500)}\n\n`), prompt);
    }

    const target = join(ctx.home.dir, "Translated_parallel.md");
    await chooseExport(app, "译文 Markdown (.md)");
    await answerFileDialog(ctx.display.display, "保存文件", target);
    await until("the exported file", async () => existsSync(target), 10000);
    assert.equal(readFileSync(target, "utf8"), Array.from({ length: COUNT }, (_, i) => translation(i + 1)).join("\n\n"));
  } finally {
    await closeApp(app);
  }
});
