// Document translation end to end: import through the file dialog (text, DOCX
// read in the page, PDF with a scanned page), runs over the blocks against the
// scripted AI service, stop and resume, a failing block, and the exported file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { crc32 } from "node:zlib";
import { By } from "selenium-webdriver";
import { answerFileDialog, closeApp, openApp, until, useDriver } from "../lib/harness.js";
import { MODEL, buttonText, chatRequests, openWithChat, translateButton } from "../lib/textWorkspace.js";
import { chooseExport, cards, journalFolder, paragraph, promptOf, statuses, useDocumentService } from "../lib/documentWorkspace.js";

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "fixtures");
const ctx = useDriver();
const service = useDocumentService(ctx);
const openDocuments = (replies) => service.open(replies);
const importDocument = (app, path, count) => service.importDocument(app, path, count);
const writeText = (name, text) => service.writeText(name, text);

test("a run stopped at block 3 of 10 resumes there, with block 2's translation as previous context", async () => {
  const slow = { pieces: Array.from({ length: 30 }, (_, i) => `三-${i} `), interval_ms: 300 };
  const app = await openDocuments([{ pieces: ["第一块", "译文。"] }, { pieces: ["第二块译文。"] }, slow, { pieces: ["后续译文。"] }]);
  try {
    const path = writeText("contract.txt", Array.from({ length: 10 }, (_, i) => paragraph(i + 1)).join("\r\n\r\n"));
    await importDocument(app, path, 10);
    assert.deepEqual((await cards(app)).map((card) => card.source), Array.from({ length: 10 }, (_, i) => paragraph(i + 1)));

    await (await translateButton(app)).click();
    await until("block 3 to stream", async () => (await cards(app))[2].translation.includes("三-1"), 15000);
    await (await translateButton(app)).click();
    // Blocks 1 and 2 are done: the next press picks up at block 3, and the button says so.
    await until("the run to stop", async () => (await buttonText(app)) === "继续", 5000);
    const stopped = await cards(app);
    assert.deepEqual(stopped.map((card) => card.status), ["done", "done", "translating", ...Array(7).fill("pending")]);
    assert.deepEqual(stopped.slice(0, 2).map((card) => card.translation), ["第一块译文。", "第二块译文。"]);
    await until("the service to see the client leave", async () => (await service.requests())[2]?.client_closed === true, 5000);

    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((status) => status === "done"), 20000);
    assert.equal(await buttonText(app), "翻译");

    const sent = await service.requests();
    assert.equal(sent.length, 11, "blocks 1 to 3, then 3 to 10 again");
    const prompts = sent.map(promptOf);
    assert.ok(!prompts[0].includes("[Previous Context]"), prompts[0]);
    assert.ok(prompts[0].includes(paragraph(1)));
    assert.ok(prompts[1].startsWith("[Previous Context]: ...第一块译文。\n\n"), prompts[1]);
    assert.ok(prompts[3].startsWith("[Previous Context]: ...第二块译文。\n\n"), prompts[3]);
    assert.ok(prompts[3].includes(paragraph(3)), prompts[3]);
    assert.ok(prompts[4].startsWith("[Previous Context]: ...后续译文。\n\n") && prompts[4].includes(paragraph(4)), prompts[4]);
    for (const request of sent) {
      const body = JSON.parse(request.body);
      assert.equal(body.model, MODEL);
      assert.equal(body.stream, true);
    }
  } finally {
    await closeApp(app);
  }
});

test("a failing block shows '!', the run ends there, the next press resumes at it, and the export holds every translation", async () => {
  const app = await openDocuments([
    { pieces: ["# 第一部分\n", "正文一"] },
    { status: 500, text: "model overloaded" },
    { pieces: ["第二部分"] },
    { pieces: ["第三部分"] },
  ]);
  try {
    const path = writeText("report.final.txt", [paragraph(1), paragraph(2), paragraph(3)].join("\n\n"));
    await importDocument(app, path, 3);
    await (await translateButton(app)).click();
    await until("block 2 to fail", async () => (await statuses(app))[1] === "error", 15000);
    await until("the run to end", async () => (await buttonText(app)) === "继续", 5000);
    const failed = await cards(app);
    assert.deepEqual(failed.map((card) => card.status), ["done", "error", "pending"]);
    assert.equal(failed[1].mark, "!");
    assert.equal((await service.requests()).length, 2);

    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((status) => status === "done"), 15000);
    const sent = await service.requests();
    assert.equal(sent.length, 4);
    assert.ok(promptOf(sent[2]).startsWith("[Previous Context]: ...# 第一部分\n正文一\n\n"), promptOf(sent[2]));
    assert.ok(promptOf(sent[2]).includes(paragraph(2)));

    const target = join(ctx.home.dir, "Translated_report.md");
    await chooseExport(app, "译文 Markdown (.md)");
    await answerFileDialog(ctx.display.display, "保存文件", target);
    await until("the exported file", async () => existsSync(target), 10000);
    const bytes = readFileSync(target);
    assert.deepEqual(bytes, Buffer.from("# 第一部分\n正文一\n\n第二部分\n\n第三部分", "utf8"));
  } finally {
    await closeApp(app);
  }
});

// A DOCX file (a ZIP archive, stored) with the given paragraphs and a one-row table.
function makeDocx(paragraphs, cells) {
  const run = (text) => `<w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
  const body = paragraphs.map(run).join("") + `<w:tbl><w:tr>${cells.map((cell) => `<w:tc>${run(cell)}</w:tc>`).join("")}</w:tr></w:tbl>`;
  const files = [
    ["[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'],
    ["_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'],
    ["word/document.xml", `<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${body}</w:body></w:document>`],
  ];
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of files) {
    const nameBytes = Buffer.from(name);
    const data = Buffer.from(text);
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt32LE(crc32(data), 14);
    header.writeUInt32LE(data.length, 18);
    header.writeUInt32LE(data.length, 22);
    header.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc32(data), 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(header, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const centralBytes = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(centralBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, centralBytes, end]);
}

test("a DOCX file is read in the page: paragraphs become the document's text and its table a Markdown table", async () => {
  const app = await openDocuments([{ pieces: ["译文"] }]);
  try {
    const path = join(ctx.home.dir, "Notes.DOCX");
    writeFileSync(path, makeDocx(["第一段：合同双方。", "Second paragraph of the notes."], ["甲方", "乙方"]));
    await importDocument(app, path, 1);
    const [card] = await cards(app);
    assert.equal(card.source, "第一段：合同双方。\n\nSecond paragraph of the notes.\n\n| 甲方 | 乙方 |\n| --- | --- |");
    assert.equal(card.status, "pending");
    assert.ok((await app.executeScript("return document.body.textContent")).includes("Notes.DOCX"));
  } finally {
    await closeApp(app);
  }
});

test("a PDF with a scanned page becomes text, image and text blocks, and the image goes to the service as a picture", async () => {
  const app = await openDocuments([{ pieces: ["扫描前。"] }, { pieces: ["扫描页文字。"] }, { pieces: ["扫描后。"] }]);
  try {
    await importDocument(app, join(FIXTURES, "pdf", "mixed.pdf"), 3);
    await until("the page picture", async () => (await cards(app))[1].image !== null);
    const blocks = await cards(app);
    assert.deepEqual(blocks.map((card) => card.source), ["Before the scan.", null, "after the scan."]);
    assert.match(blocks[1].image, /^data:image\/png;base64,iVBORw0KGgo[A-Za-z0-9+/]+=*$/);

    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((status) => status === "done"), 15000);
    const sent = await service.requests();
    assert.equal(sent.length, 3);
    const picture = JSON.parse(sent[1].body).messages[0];
    assert.ok(JSON.stringify(picture).includes(blocks[1].image.slice("data:image/png;base64,".length)), "the page picture is sent");
    assert.ok(JSON.stringify(picture).includes("Translate all text in this image into Simplified Chinese."), JSON.stringify(picture).slice(0, 300));

    // The comparison reader shows the page as a picture, not as its data address.
    await (await app.findElement(By.css("button[aria-label='对照阅读']"))).click();
    const dialog = await app.findElement(By.css("[role='dialog']"));
    await until("the page picture in the reader", async () => (await dialog.findElements(By.css("img[alt='Source']"))).length === 1);
    assert.ok(!(await dialog.getText()).includes("base64"));
  } finally {
    await closeApp(app);
  }
});

/** The modes of the jobs folder and of every file in it, and the names in it. */
function journalFiles() {
  const folder = journalFolder(ctx);
  const names = readdirSync(folder).sort();
  return {
    folderMode: statSync(folder).mode & 0o777,
    names,
    modes: names.map((name) => statSync(join(folder, name)).mode & 0o777),
    read: (name) => readFileSync(join(folder, name), "utf8"),
  };
}

/** A process that has ended, or is a zombie waiting for its parent. */
function gone(pid) {
  try {
    return /^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return true;
  }
}

test("a program killed mid-document finds the document at its next start, and 继续 finishes it from the first unfinished block", async () => {
  await service.ready();
  const ai = service.ai();
  rmSync(journalFolder(ctx), { recursive: true, force: true });
  // A wrapper that tells its process id, then becomes the program: that is the process to kill.
  const pidFile = join(ctx.home.dir, "killed.pid");
  const wrapper = join(ctx.home.dir, "vellumbird-with-pid.sh");
  writeFileSync(wrapper, `#!/bin/sh\necho $$ > '${pidFile}'\nexec '${process.env.VELLUMBIRD_BIN}' "$@"\n`);
  chmodSync(wrapper, 0o755);
  const slow = { pieces: Array.from({ length: 40 }, (_, i) => `三-${i} `), interval_ms: 250 };
  const first = await openWithChat(ctx.driver, ai, [{ pieces: ["第一块", "译文。"], interval_ms: 200 }, { pieces: ["第二块译文。"], interval_ms: 200 }, slow], (driver) =>
    openApp(driver, { binary: wrapper }),
  );
  const pid = Number(readFileSync(pidFile, "utf8"));
  try {
    await (await first.findElement(By.xpath("//*[@role='tab' and normalize-space(.)='文档翻译']"))).click();
    await importDocument(first, writeText("killed.txt", Array.from({ length: 5 }, (_, i) => paragraph(i + 1)).join("\n\n")), 5);
    await (await translateButton(first)).click();
    await until("block 3 to stream", async () => (await cards(first))[2].translation.includes("三-1"), 15000);

    // On disk before the kill: the blocks, and the two finished translations in the progress written whole or
    // (the second at least: nothing but a block changed before it) appended to it since, private to the user.
    const files = journalFiles();
    assert.equal(files.folderMode, 0o700);
    assert.deepEqual(files.modes, files.names.map(() => 0o600));
    const job = files.names.find((name) => name.endsWith(".job") && files.read(name).split("\n")[0].includes('"killed.txt"'));
    assert.ok(job, files.names.join(", "));
    assert.ok(files.names.includes(job.replace(/\.job$/, ".source")));
    const log = files.read(job.replace(/\.job$/, ".log"));
    assert.ok(log.includes("第二块译文。"), log);
    assert.ok((files.read(job) + log).includes("第一块译文。"));

    process.kill(pid, "SIGKILL");
    await until("the killed program to end", () => gone(pid), 5000);
  } finally {
    await closeApp(first);
  }

  const app = await openWithChat(ctx.driver, ai, [{ pieces: ["第三块译文。"] }, { pieces: ["第四块译文。"] }, { pieces: ["第五块译文。"] }]);
  try {
    await (await app.findElement(By.xpath("//*[@role='tab' and normalize-space(.)='文档翻译']"))).click();
    await until("the document to come back", async () => (await cards(app)).length === 5, 10000);
    const back = await cards(app);
    assert.deepEqual(back.map((card) => card.source), Array.from({ length: 5 }, (_, i) => paragraph(i + 1)));
    assert.deepEqual(back.map((card) => card.status), ["done", "done", "pending", "pending", "pending"]);
    assert.deepEqual(back.slice(0, 2).map((card) => card.translation), ["第一块译文。", "第二块译文。"]);
    await app.findElement(By.xpath("//button[normalize-space(.)='killed.txt']"));
    assert.equal(await buttonText(app), "继续");
    assert.equal(await (await translateButton(app)).getAttribute("title"), "从第 3 段继续");

    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((status) => status === "done"), 20000);
    assert.deepEqual((await cards(app)).map((card) => card.translation), [
      "第一块译文。",
      "第二块译文。",
      "第三块译文。",
      "第四块译文。",
      "第五块译文。",
    ]);
    const sent = await chatRequests(ai);
    assert.equal(sent.length, 3, "blocks 3 to 5 only");
    assert.ok(promptOf(sent[0]).startsWith("[Previous Context]: ...第二块译文。\n\n"), promptOf(sent[0]));
    assert.ok(promptOf(sent[0]).includes(paragraph(3)));

    // The list of journals: the job, finished, shown now; nothing a write left behind.
    await (await app.findElement(By.css("button[aria-label='翻译记录']"))).click();
    const rowOf = By.xpath("//tr[td[contains(normalize-space(.), 'killed.txt')]]");
    await until("the list of journals", async () => (await app.findElements(rowOf)).length === 1, 5000);
    const rowText = await (await app.findElement(rowOf)).getText();
    assert.ok(rowText.includes("已完成") && rowText.includes("当前"), rowText);
    const after = journalFiles();
    assert.equal(after.folderMode, 0o700);
    assert.deepEqual(after.modes, after.names.map(() => 0o600));
    assert.ok(after.names.every((name) => !name.endsWith(".tmp")), after.names.join(", "));
  } finally {
    await closeApp(app);
  }
});
