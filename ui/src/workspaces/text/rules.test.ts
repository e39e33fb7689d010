// The text workspace's pure rules: detection, labels, direction, the request.

import { describe, expect, it } from "vitest";
import { BUILT_IN_TEMPLATES } from "../../state/templates/builtIns";
import { afterDetection, detectionStep } from "./detection";
import { counterText, inputDirection, modelLabel, outputDirection, speechLanguage } from "./labels";
import { completionArgs, type TranslationStart } from "./request";

describe("what the detection timer does", () => {
  it.each([
    ["", "auto", "reset"],
    [" \u00a0\u3000\ufeff\r\n\u0085", "en", "reset"],
    ["a", "auto", "none"],
    ["ab", "auto", "detect"],
    ["你好", "en", "none"],
    ["😀", "auto", "detect"],
  ])("input %j with source %j: %s", (input, source, step) => {
    expect(detectionStep(input, source)).toBe(step);
  });
});

describe("a detection answer", () => {
  it.each([
    ["zh-Hans", "zh-Hans", { source: "zh-Hans", target: "en" }],
    ["en", "en", { source: "en", target: "zh-Hans" }],
    ["ja", "ja", { source: "ja", target: "zh-Hans" }],
    ["fr", "zh-Hans", { source: "fr", target: "zh-Hans" }],
    ["auto", "zh-Hans", null],
    [null, "zh-Hans", null],
  ])("%j with target %j gives %j", (answer, target, expected) => {
    expect(afterDetection(answer, target)).toEqual(expected);
  });
});

describe("labels", () => {
  it.each([
    ["library/qwen2:latest", "qwen2"],
    ["hy-mt1.5-7b", "hy-mt1.5-7b"],
    ["a/b/translategemma:4b", "translategemma:4b"],
    ["x:latest:latest", "x:latest"],
    ["library/:latest", "library/:latest"],
    ["", "请先载入模型"],
  ])("model %j is labelled %j", (name, label) => {
    expect(modelLabel(name)).toBe(label);
  });

  it("counts UTF-16 code units", () => {
    expect(counterText("a😀字")).toBe("4 字符");
  });

  it("speaks English as en-US and every other target by its code", () => {
    expect([speechLanguage("en"), speechLanguage("en-GB"), speechLanguage("zh-Hans")]).toEqual([
      "en-US",
      "en-GB",
      "zh-Hans",
    ]);
  });
});

describe("writing direction", () => {
  it.each<[string, string, "rtl" | "ltr"]>([
    ["auto", "مرحبا", "rtl"],
    ["auto", "hello", "ltr"],
    ["he", "hello", "rtl"],
    ["en", "مرحبا", "ltr"],
    ["auto", "שלום", "ltr"],
  ])("input with source %j and text %j runs %s", (source, input, dir) => {
    expect(inputDirection(source, input)).toBe(dir);
  });

  it.each<[string, "rtl" | "ltr"]>([
    ["he", "rtl"],
    ["ar-EG", "rtl"],
    ["en", "ltr"],
    ["zh-CN", "ltr"],
  ])("output for target %j runs %s", (target, dir) => {
    expect(outputDirection(target)).toBe(dir);
  });
});

describe("the start call's arguments", () => {
  const base: TranslationStart = {
    input: "{{targetCode}} costs $$5",
    image: null,
    sourceCode: "en",
    targetCode: "ja",
    activeTemplate: BUILT_IN_TEMPLATES[1],
    terms: [],
    model: null,
    endpoint: "",
    apiKey: "k",
    temperature: 0.7,
    top_p: 0.9,
  };

  it("fills the active template, placeholders inside the text included", () => {
    expect(completionArgs(base).payload.prompt).toMatch(
      /^You are a professional English \(en\) to Japanese \(ja\) translator\..*\n\n\nja costs \$\$5$/s,
    );
  });

  it.each([
    ["no active template", undefined],
    ["an empty template text", { id: "custom-1", name: "空", template: "", isBuiltIn: false }],
  ])("sends the bare text with %s", (_, activeTemplate) => {
    expect(completionArgs({ ...base, activeTemplate }).payload.prompt).toBe("ja costs $$5");
  });

  it("sends the image prompt with the target code and the image's Base64 content, never the text", () => {
    const args = completionArgs({
      ...base,
      image: "data:image/png;base64,iVBORw0KGgo=",
      terms: [{ src: "cat", tgt: "猫" }],
    });
    expect(args.payload.images).toEqual(["iVBORw0KGgo="]);
    expect(args.payload.prompt).toBe(
      "\n<glossary>\nThe following is a list of specialized terms. You MUST use the provided translations:\n- cat -> 猫\n</glossary>\n\n" +
        "Please accurately translate the text shown in this image into ja. Only output the translation.",
    );
  });
});
