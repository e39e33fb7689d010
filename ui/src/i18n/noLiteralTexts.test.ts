// Every text a component shows comes from the catalogues. This reads each
// component with the TypeScript compiler and names each file and text that
// still writes words into the page: JSX text, a string in braces between
// tags, and the strings of the attributes a user sees or hears.

import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const SRC = join(__dirname, "..");

/** Attributes whose value is shown or spoken, the page's own props that pass such texts on among them. */
const SHOWN_ATTRIBUTES = new Set([
  "title",
  "placeholder",
  "aria-label",
  "aria-description",
  "aria-roledescription",
  "aria-valuetext",
  "alt",
  "label",
  "caption",
  "heading",
  "tip",
  "message",
  "confirmText",
  "cancelText",
]);

/** Names that are the same in every language. */
const ALLOWED = new Set(["Vellumbird", "Temperature", "Ollama", "vllm", "LM Studio"]);

/** Words: a Han character, or two letters of any other script. Punctuation, digits, signs and a unit letter ("v1.0") are not a text. */
const WORDS = /\p{Script=Han}|\p{L}{2}/u;

export interface LiteralText {
  file: string;
  line: number;
  text: string;
}

/** The literal texts of one component's source. */
export function literalTexts(file: string, source: string): LiteralText[] {
  const sourceFile = ts.createSourceFile(file, source, ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX);
  const found: LiteralText[] = [];
  const report = (node: ts.Node, text: string) => {
    const trimmed = text.trim();
    if (!WORDS.test(trimmed) || ALLOWED.has(trimmed.replace(/[\s:：]+$/u, ""))) return;
    const line = sourceFile.getLineAndCharacterOfPosition(node.getStart()).line + 1;
    found.push({ file, line, text: trimmed });
  };
  // The strings an expression may evaluate to: literals, template parts, both arms of a condition.
  const strings = (node: ts.Node): void => {
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) report(node, node.text);
    else if (ts.isTemplateExpression(node)) {
      report(node.head, node.head.text);
      for (const span of node.templateSpans) {
        report(span.literal, span.literal.text);
        strings(span.expression);
      }
    } else if (ts.isConditionalExpression(node)) {
      strings(node.whenTrue);
      strings(node.whenFalse);
    } else if (ts.isBinaryExpression(node)) {
      // A comparison yields no text; `a && "x"` shows only its right side.
      const kind = node.operatorToken.kind;
      if (
        kind === ts.SyntaxKind.PlusToken ||
        kind === ts.SyntaxKind.QuestionQuestionToken ||
        kind === ts.SyntaxKind.BarBarToken
      )
        strings(node.left);
      if (
        kind === ts.SyntaxKind.PlusToken ||
        kind === ts.SyntaxKind.QuestionQuestionToken ||
        kind === ts.SyntaxKind.BarBarToken ||
        kind === ts.SyntaxKind.AmpersandAmpersandToken
      )
        strings(node.right);
    } else if (ts.isParenthesizedExpression(node) || ts.isJsxExpression(node)) {
      if (node.expression) strings(node.expression);
    }
  };
  const visit = (node: ts.Node): void => {
    if (ts.isJsxText(node)) report(node, node.text);
    else if (ts.isJsxExpression(node) && node.expression && ts.isJsxElement(node.parent)) strings(node.expression);
    else if (ts.isJsxAttribute(node) && node.initializer && SHOWN_ATTRIBUTES.has(node.name.getText(sourceFile)))
      strings(node.initializer);
    ts.forEachChild(node, visit);
  };
  visit(sourceFile);
  return found;
}

function components(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return components(path);
    return entry.name.endsWith(".tsx") && !entry.name.includes(".test.") ? [path] : [];
  });
}

describe("literal texts in components", () => {
  it("finds texts in JSX, in braces and in shown attributes, and passes over the rest", () => {
    const source = `
      export const A = ({ t, on }: any) => (
        <div data-id="kept" className="p-2" title={on ? "打开" : t("x")} aria-label={\`\${t("y")} more\`}>
          翻译
          {"Stop"}
          {t("z")} · 42 %
          <img alt="" src="/a.png" />
          <span>Vellumbird</span>
        </div>
      );`;
    expect(literalTexts("A.tsx", source).map(({ line, text }) => `${line}: ${text}`)).toEqual([
      "3: 打开",
      "3: more",
      "4: 翻译",
      "5: Stop",
    ]);
  });

  it("finds none in the page's components", () => {
    const found = components(SRC).flatMap((path) => literalTexts(relative(SRC, path), readFileSync(path, "utf8")));
    expect(found.map(({ file, line, text }) => `${file}:${line}: ${text}`)).toEqual([]);
  });
});
