import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { showInLanguage } from "../../i18n";
import { useTemplateStore } from "../../state";
import { scriptHost } from "../../testing/scriptedHost";
import { TemplateManagerPage } from "./TemplateManagerPage";
import { insertAtSelection, previewTemplate } from "./placeholders";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const cardNames = () => [...document.querySelectorAll("[data-template] h4")].map((h) => h.textContent);
const card = (name: string) => screen.getByText(name).closest("[data-template]") as HTMLElement;
const area = () => screen.getByRole("textbox", { name: "模版内容" }) as HTMLTextAreaElement;

beforeEach(() => {
  scriptHost({});
  render(<TemplateManagerPage />);
});

describe("the pure parts", () => {
  it.each<[string, number, number, string, number]>([
    ["abcd", 2, 2, "ab{{text}}cd", 10],
    ["abcd", 1, 3, "a{{text}}d", 9],
    ["abcd", 3, 1, "a{{text}}d", 9],
    ["", 0, 0, "{{text}}", 8],
    ["ab", 9, 9, "ab{{text}}", 10],
  ])("inserting into %j at %d..%d gives %j, cursor %d", (text, start, end, result, cursor) => {
    expect(insertAtSelection(text, start, end, "{{text}}")).toEqual({ text: result, cursor });
  });

  it("previews with the example values and leaves other braces alone", () => {
    expect(
      previewTemplate("{{sourceLang}}→{{targetLang}} ({{sourceCode}}/{{targetCode}}): {{text}} {{Text}} $& {{text}}"),
    ).toBe("英文→中文 (en/zh): 待翻译文本 {{Text}} $& 待翻译文本");
  });
});

describe("the page", () => {
  it("saves a built-in as a third template named with (Copy), which can be edited and deleted", () => {
    fireEvent.click(within(card("HY-MT 官方模版")).getByRole("button", { name: "编辑" }));
    expect(area().readOnly).toBe(true);
    expect(screen.queryByRole("button", { name: "{{text}}" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "另存为新模版" }));

    expect(cardNames()).toEqual(["HY-MT 官方模版", "TranslateGemma 官方模版", "HY-MT 官方模版 (Copy)"]);
    const copy = useTemplateStore.getState().templates[2];
    expect(copy).toMatchObject({ isBuiltIn: false, template: useTemplateStore.getState().templates[0]?.template });
    expect(copy?.id).toMatch(/^custom-\d+$/);
    expect(within(card("HY-MT 官方模版")).queryByRole("button", { name: "删除" })).toBeNull();

    fireEvent.click(within(card("HY-MT 官方模版 (Copy)")).getByRole("button", { name: "编辑" }));
    fireEvent.change(screen.getByRole("textbox", { name: "模版名称" }), { target: { value: "Mine" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(cardNames()).toEqual(["HY-MT 官方模版", "TranslateGemma 官方模版", "Mine"]);

    fireEvent.click(within(card("Mine")).getByRole("button", { name: "删除" }));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("确定要删除这个提示词模版吗？此操作无法撤销。")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    expect(cardNames()).toHaveLength(3);
    fireEvent.click(within(card("Mine")).getByRole("button", { name: "删除" }));
    fireEvent.click(screen.getByRole("button", { name: "确认删除" }));
    expect(cardNames()).toEqual(["HY-MT 官方模版", "TranslateGemma 官方模版"]);
  });

  it("a new template saved unchanged is 新模版 with an empty text; cancel keeps nothing", () => {
    fireEvent.click(screen.getByRole("button", { name: "新建" }));
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(cardNames()).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "新建" }));
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(useTemplateStore.getState().templates[2]).toMatchObject({ name: "新模版", template: "", isBuiltIn: false });
  });

  it("a placeholder button replaces the selection and leaves the cursor after it; the preview follows", () => {
    fireEvent.click(screen.getByRole("button", { name: "新建" }));
    fireEvent.change(area(), { target: { value: "Translate thisword now" } });
    area().setSelectionRange(14, 18); // "word"
    fireEvent.click(screen.getByRole("button", { name: "{{text}}" }));
    expect(area().value).toBe("Translate this{{text}} now");
    expect(document.activeElement).toBe(area());
    expect([area().selectionStart, area().selectionEnd]).toEqual([22, 22]);

    fireEvent.click(screen.getByRole("button", { name: "{{targetLang}}" }));
    expect(area().value).toBe("Translate this{{text}}{{targetLang}} now");
    expect(document.querySelector("[data-preview]")?.textContent).toBe("Translate this待翻译文本中文 now");
  });
});

describe("in English", () => {
  beforeEach(() => act(() => void showInLanguage("en")));
  afterEach(() => act(() => void showInLanguage("zh-CN")));

  it("names the built-ins and a saved copy in English and previews with English examples", () => {
    expect(cardNames()).toEqual(["HY-MT official template", "TranslateGemma official template"]);
    fireEvent.click(within(card("HY-MT official template")).getByRole("button", { name: "Edit" }));
    expect(screen.getByRole("textbox", { name: "Template name" })).toHaveProperty("value", "HY-MT official template");
    fireEvent.click(screen.getByRole("button", { name: "Save as new template" }));
    expect(cardNames()[2]).toBe("HY-MT official template (Copy)");
    expect(previewTemplate("{{sourceLang}}→{{targetLang}}: {{text}}")).toBe("English→Chinese: Text to translate");
  });
});
