import { describe, expect, it } from "vitest";
import { GEMMA_TEMPLATE, HY_MT_TEMPLATE } from "./builtIns";
import { renderPrompt } from "./renderPrompt";

const twoTerms = [
  { src: "Vellumbird", tgt: "羽笺" },
  { src: "GPU", tgt: "显卡", note: "imported member" },
];

describe("the built-in templates", () => {
  it.each([
    [
      "HY-MT",
      HY_MT_TEMPLATE,
      "将以下 {{sourceLang}} 文本翻译为 {{targetLang}} ，注意只需要输出翻译后的结果，不要额外解释：\n\n{{text}}",
    ],
    [
      "Gemma",
      GEMMA_TEMPLATE,
      "You are a professional {{sourceLang}} ({{sourceCode}}) to {{targetLang}} ({{targetCode}}) translator. Your goal is to accurately convey the meaning and nuances of the original {{sourceLang}} text while adhering to {{targetLang}} grammar, vocabulary, and cultural sensitivities.\nProduce only the {{targetLang}} translation, without any additional explanations or commentary. Please translate the following {{sourceLang}} text into {{targetLang}}:\n\n\n{{text}}",
    ],
  ])("%s is, byte for byte, its text", (_, template, text) => {
    expect(template.template).toBe(text);
  });
});

describe("renderPrompt", () => {
  it.each<[string, string, { sourceLang: string; targetLang: string; text: string }, string]>([
    [
      "HY-MT from auto to English",
      HY_MT_TEMPLATE.template,
      { sourceLang: "auto", targetLang: "en", text: "你好" },
      "将以下 Any Language 文本翻译为 English ，注意只需要输出翻译后的结果，不要额外解释：\n\n你好",
    ],
    [
      "Gemma with names and codes",
      GEMMA_TEMPLATE.template,
      { sourceLang: "zh-Hans", targetLang: "ja", text: "早上好" },
      "You are a professional Simplified Chinese (zh-Hans) to Japanese (ja) translator. Your goal is to accurately convey the meaning and nuances of the original Simplified Chinese text while adhering to Japanese grammar, vocabulary, and cultural sensitivities.\nProduce only the Japanese translation, without any additional explanations or commentary. Please translate the following Simplified Chinese text into Japanese:\n\n\n早上好",
    ],
    [
      "dollar signs in the text, also two in a row",
      "[{{text}}]",
      { sourceLang: "en", targetLang: "de", text: "costs $5, $$ and $& or $' and $1" },
      "[costs $5, $$ and $& or $' and $1]",
    ],
    [
      "a code outside the catalogue",
      "{{sourceLang}}|{{sourceCode}}",
      { sourceLang: "zh-CN", targetLang: "en", text: "" },
      "zh-CN|zh-CN",
    ],
    [
      "a placeholder name inside the text, replaced by the later steps",
      "{{text}} / {{targetLang}}",
      { sourceLang: "en", targetLang: "fr", text: "say {{targetLang}} and {{targetCode}}, not {{text}}" },
      "say French and fr, not {{text}} / French",
    ],
    [
      "placeholders of another spelling, left alone",
      "{{Text}} {text} {{ text }} {{sourceLang}",
      { sourceLang: "en", targetLang: "fr", text: "x" },
      "{{Text}} {text} {{ text }} {{sourceLang}",
    ],
    [
      "an empty template, the bare text",
      "",
      { sourceLang: "en", targetLang: "fr", text: "  keep spaces \n" },
      "  keep spaces \n",
    ],
  ])("%s", (_, template, values, prompt) => {
    expect(renderPrompt(template, values)).toBe(prompt);
  });

  it("puts the seven-line glossary block in front when there are terms", () => {
    const prompt = renderPrompt(HY_MT_TEMPLATE.template, {
      sourceLang: "en",
      targetLang: "zh-Hans",
      text: "Hi",
      terms: twoTerms,
    });
    expect(prompt.split("\n")).toEqual([
      "",
      "<glossary>",
      "The following is a list of specialized terms. You MUST use the provided translations:",
      "- Vellumbird -> 羽笺",
      "- GPU -> 显卡",
      "</glossary>",
      "",
      "将以下 English 文本翻译为 Simplified Chinese ，注意只需要输出翻译后的结果，不要额外解释：",
      "",
      "Hi",
    ]);
  });

  it.each([
    ["no terms", []],
    ["absent terms", undefined],
  ])("adds no glossary block with %s", (_, terms) => {
    expect(renderPrompt("{{text}}", { sourceLang: "en", targetLang: "fr", text: "Hi", terms })).toBe("Hi");
  });

  it("gives the bare text for an empty template even with terms", () => {
    expect(renderPrompt("", { sourceLang: "en", targetLang: "fr", text: "$$ Hi", terms: twoTerms })).toBe("$$ Hi");
  });

  it("copies terms with dollar signs and placeholder names as they are", () => {
    const prompt = renderPrompt("{{text}}", {
      sourceLang: "en",
      targetLang: "fr",
      text: "x",
      terms: [{ src: "$&", tgt: "{{text}}" }],
    });
    expect(prompt).toContain("\n- $& -> {{text}}\n");
  });
});
