import { describe, expect, it } from "vitest";
import { languageOptions } from "./languageOptions";

describe.each([
  ["source", 100],
  ["target", 99],
] as const)("the %s drop-down", (role, lines) => {
  const options = languageOptions(role);

  it(`has ${lines} lines, one of them the disabled separator`, () => {
    expect(options).toHaveLength(lines);
    expect(options.filter((o) => o.disabled)).toEqual([{ value: "separator", label: "──────────", disabled: true }]);
  });

  it.each([
    ["ja", "日语 (日本語)"],
    ["zh-Hans", "简体中文 (简体中文)"],
    ["ar-EG", "阿拉伯语（埃及） (العربية (مصر))"],
    ["zu", "祖鲁语 (isiZulu)"],
  ])("labels %s as %j", (code, label) => {
    expect(options.find((o) => o.value === code)?.label).toBe(label);
  });
});

describe("auto detection", () => {
  it("opens the source drop-down as 自动检测 and a blank, and is not a target", () => {
    expect(languageOptions("source")[0]).toEqual({ value: "auto", label: "自动检测 ", disabled: false });
    expect(languageOptions("target").map((o) => o.value)).not.toContain("auto");
    expect(languageOptions("target")[0]?.value).toBe("zh-Hans");
  });
});
