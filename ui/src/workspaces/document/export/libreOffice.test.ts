// Every Word export opens in LibreOffice: the files are converted to PDF by
// soffice (one call for all, a profile of its own) and their text read back
// with pdftotext. A missing soffice or pdftotext fails this file.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Block } from "../blocks";
import { exportFile, formatFileName, type ExportFormat } from "./exportFormats";

// A 4×4 PNG, grey.
const PAGE_PNG =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAAAAACMmsGiAAAADklEQVR4nGNoAAIGVAIAUBQIAXAlrj8AAAAASUVORK5CYII=";

const blocks: Block[] = [
  {
    id: "1",
    type: "text",
    content: "Article 1 Definitions\n\nThe Lessor means ACME Ltd.\f",
    translation: "# 第一条 定义\n\n**出租人**指 ACME 有限公司[^1]。\n\n[^1]: 注册于上海的公司。",
    status: "done",
  },
  {
    id: "2",
    type: "text",
    content: "| Item | Amount |\n|---|---|\n| Rent | 100 |",
    translation: "| 项目 | 金额 |\n|---|---|\n| 租金 | 壹佰元 |",
    status: "done",
  },
  {
    id: "3",
    type: "text",
    content: "1. First duty\n   - a sub-point",
    translation: "1. 第一项义务\n   - 其中一点",
    status: "done",
  },
  { id: "4", type: "image", content: PAGE_PNG, translation: "扫描页的译文", status: "done" },
  { id: "5", type: "text", content: "Untranslated closing words", translation: "", status: "error" },
];

const WORD_FORMATS: readonly ExportFormat[] = ["docx", "bilingualDocx"];

let folder: string;
const texts = new Map<ExportFormat, string>();

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "vellumbird-docx-"));
  const files: string[] = [];
  for (const format of WORD_FORMATS) {
    const file = await exportFile(format, blocks, "marked");
    if (file.kind !== "bytes") throw new Error(`${format} gave text`);
    const path = join(folder, formatFileName(format, "contract.pdf"));
    writeFileSync(path, file.bytes);
    files.push(path);
  }
  const profile = `file://${join(folder, "profile")}`;
  execFileSync(
    "soffice",
    [`-env:UserInstallation=${profile}`, "--headless", "--convert-to", "pdf", "--outdir", folder, ...files],
    { stdio: "pipe", timeout: 120_000 },
  );
  for (const [i, format] of WORD_FORMATS.entries()) {
    const pdf = files[i]!.replace(/\.docx$/, ".pdf");
    // A file soffice could not open has no PDF: readFileSync throws here.
    readFileSync(pdf);
    texts.set(format, execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" }));
  }
}, 180_000);

afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe("the Word exports in LibreOffice", () => {
  it.each(WORD_FORMATS)(
    "%s shows the heading, the table cells, the list, the footnote and the placeholder",
    (format) => {
      const text = texts.get(format) ?? "";
      for (const expected of [
        "第一条 定义",
        "出租人指 ACME 有限公司",
        "注册于上海的公司。",
        "租金",
        "壹佰元",
        "第一项义务",
        "其中一点",
        "扫描页的译文",
        "[第 5 段翻译失败：Untranslated closing words]",
      ])
        expect(text, `${format}: ${expected}`).toContain(expected);
    },
  );

  it("the bilingual file has the source column beside the translation column", () => {
    const text = texts.get("bilingualDocx") ?? "";
    for (const expected of ["原文", "译文", "Article 1 Definitions", "The Lessor means ACME Ltd.", "| Rent | 100 |"])
      expect(text).toContain(expected);
    // A block's source and translation share the table's row: the source on the left of the same line.
    const row = text.split("\n").find((line) => line.includes("First duty")) ?? "";
    expect(row.indexOf("第一项义务")).toBeGreaterThan(row.indexOf("First duty"));
  });
});
