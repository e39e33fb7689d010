// The two templates that ship with the program. They are never stored and can
// be neither changed nor removed; they always lead the template list.

export interface PromptTemplate {
  readonly id: string;
  readonly name: string;
  /** Text with the placeholders {{text}}, {{sourceLang}}, {{targetLang}}, {{sourceCode}}, {{targetCode}}. */
  readonly template: string;
  readonly isBuiltIn: boolean;
}

export const DEFAULT_TEMPLATE_ID = "HY-MT";

export const HY_MT_TEMPLATE: PromptTemplate = {
  id: "HY-MT",
  name: "HY-MT 官方模版",
  template: [
    "将以下 {{sourceLang}} 文本翻译为 {{targetLang}} ，注意只需要输出翻译后的结果，不要额外解释：",
    "",
    "{{text}}",
  ].join("\n"),
  isBuiltIn: true,
};

export const GEMMA_TEMPLATE: PromptTemplate = {
  id: "Gemma",
  name: "TranslateGemma 官方模版",
  template: [
    "You are a professional {{sourceLang}} ({{sourceCode}}) to {{targetLang}} ({{targetCode}}) translator. Your goal is to accurately convey the meaning and nuances of the original {{sourceLang}} text while adhering to {{targetLang}} grammar, vocabulary, and cultural sensitivities.",
    "Produce only the {{targetLang}} translation, without any additional explanations or commentary. Please translate the following {{sourceLang}} text into {{targetLang}}:",
    "",
    "",
    "{{text}}",
  ].join("\n"),
  isBuiltIn: true,
};

export const BUILT_IN_TEMPLATES: readonly PromptTemplate[] = [HY_MT_TEMPLATE, GEMMA_TEMPLATE];

/** The built-ins followed by the given list's templates that are not built-in, in order. */
export function withBuiltIns(templates: readonly unknown[]): PromptTemplate[] {
  const own = templates.filter(
    (t): t is PromptTemplate => typeof t === "object" && t !== null && !isBuiltIn(t as PromptTemplate),
  );
  return [...BUILT_IN_TEMPLATES, ...own];
}

export function isBuiltIn(template: PromptTemplate): boolean {
  return template.isBuiltIn === true;
}
