// The document exports through the real window: a PDF with a scanned page is
// translated against the scripted AI service, then exported from the export
// menu as Word (translation only), bilingual Word and bilingual Markdown. The
// Word files must open in LibreOffice: both are converted to PDF in one
// soffice call and read back with pdftotext.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { answerFileDialog, closeApp, until, useDriver } from "../lib/harness.js";
import { translateButton } from "../lib/textWorkspace.js";
import { chooseExport, statuses, useDocumentService } from "../lib/documentWorkspace.js";

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "fixtures");
const ctx = useDriver();
const service = useDocumentService(ctx);

/** Exports through the menu entry `label` to `name` in the home folder; resolves with the file's path once written. */
async function exportAs(app, label, name) {
  const target = join(ctx.home.dir, name);
  await chooseExport(app, label);
  await answerFileDialog(ctx.display.display, "保存文件", target);
  await until(`the exported ${name}`, async () => existsSync(target), 15000);
  return target;
}

/** The text LibreOffice shows of each DOCX, converted in one call with a profile of its own. */
function libreOfficeTexts(files) {
  const folder = mkdtempSync(join(tmpdir(), "vellumbird-soffice-"));
  try {
    execFileSync(
      "soffice",
      [`-env:UserInstallation=file://${join(folder, "profile")}`, "--headless", "--convert-to", "pdf", "--outdir", folder, ...files],
      { stdio: "pipe", timeout: 120000 },
    );
    return files.map((file) => {
      const pdf = join(folder, file.slice(file.lastIndexOf("/") + 1).replace(/\.docx$/, ".pdf"));
      return execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test("a translated PDF exports as Word, bilingual Word and bilingual Markdown, and LibreOffice opens both Word files", async () => {
  const app = await service.open([
    { pieces: ["# 扫描之前\n\n", "**正文**在此[^1]。\n\n[^1]: 脚注的文字。"] },
    { pieces: ["| 项目 | 金额 |\n|---|---|\n| 租金 | 壹佰元 |"] },
    { pieces: ["1. 第一项\n   - 其中一点\n2. 第二项"] },
  ]);
  try {
    await service.importDocument(app, join(FIXTURES, "pdf", "mixed.pdf"), 3);
    await (await translateButton(app)).click();
    await until("every block to be done", async () => (await statuses(app)).every((status) => status === "done"), 15000);

    const word = await exportAs(app, "译文 Word (.docx)", "Translated_mixed.docx");
    const bilingual = await exportAs(app, "双语对照 Word (.docx)", "Bilingual_mixed.docx");
    const markdown = await exportAs(app, "双语对照 Markdown (.md)", "Bilingual_mixed.md");

    assert.equal(readFileSync(word).subarray(0, 4).toString("latin1"), "PK\x03\x04");
    // The scanned page is a picture of the bilingual file (the archive's directory names it), not of the translation's.
    assert.ok(readFileSync(bilingual).includes("word/media/"));
    assert.ok(!readFileSync(word).includes("word/media/"));
    const pairs = readFileSync(markdown, "utf8").split("\n\n---\n\n");
    assert.equal(pairs.length, 3);
    assert.equal(pairs[0], "Before the scan.\n\n# 扫描之前\n\n**正文**在此[^1]。\n\n[^1]: 脚注的文字。");
    assert.match(pairs[1], /^!\[第 2 段原文\]\(data:image\/png;base64,iVBORw0KGgo[A-Za-z0-9+/]+=*\)\n\n\| 项目 \| 金额 \|/);

    const [wordText, bilingualText] = libreOfficeTexts([word, bilingual]);
    for (const [name, text] of [["translation", wordText], ["bilingual", bilingualText]]) {
      for (const expected of ["扫描之前", "正文在此", "脚注的文字。", "租金", "壹佰元", "第一项", "其中一点", "第二项"])
        assert.ok(text.includes(expected), `${name} lacks ${expected}:\n${text}`);
    }
    for (const expected of ["原文", "译文", "Before the scan.", "after the scan."])
      assert.ok(bilingualText.includes(expected), `bilingual lacks ${expected}:\n${bilingualText}`);
    assert.ok(!wordText.includes("Before the scan."), wordText);
  } finally {
    await closeApp(app);
  }
});
