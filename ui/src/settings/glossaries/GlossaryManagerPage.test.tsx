import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { showInLanguage } from "../../i18n";
import { useGlossaryStore } from "../../state";
import { settle } from "../../testing/promises";
import { scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { GlossaryManagerPage } from "./GlossaryManagerPage";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
let alert: ReturnType<typeof vi.fn>;
const LEGAL = { id: "1700000000000", name: "法务", terms: [{ src: "a", tgt: "b" }] };

beforeEach(() => {
  host = scriptHost({});
  alert = vi.fn();
  vi.stubGlobal("alert", alert);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  act(() => useGlossaryStore.getState().addGlossary(LEGAL));
  render(<GlossaryManagerPage />);
});

const card = (name: string) => screen.getByText(name).closest("[data-glossary]") as HTMLElement;
const base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

describe("the editor", () => {
  it("adds a term only when both inputs hold something, keeps white space, removes by position, saves", () => {
    fireEvent.click(within(card("法务")).getByRole("button", { name: "编辑" }));
    const [src, tgt] = [screen.getByPlaceholderText("原文"), screen.getByPlaceholderText("译文")];
    fireEvent.change(src, { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "添加" }));
    expect((src as HTMLInputElement).value).toBe("x");
    fireEvent.change(tgt, { target: { value: " " } });
    fireEvent.click(screen.getByRole("button", { name: "添加" }));
    expect([(src as HTMLInputElement).value, (tgt as HTMLInputElement).value]).toEqual(["", ""]);
    fireEvent.change(src, { target: { value: "a" } });
    fireEvent.change(tgt, { target: { value: "b" } });
    fireEvent.click(screen.getByRole("button", { name: "添加" }));
    fireEvent.click(
      within(document.querySelector('[data-term="0"]') as HTMLElement).getByRole("button", { name: "移除" }),
    );
    fireEvent.change(screen.getByRole("textbox", { name: "库名称" }), { target: { value: "" } });
    expect(useGlossaryStore.getState().glossaries[0]).toEqual(LEGAL);
    fireEvent.click(screen.getByRole("button", { name: "保存术语库" }));

    expect(useGlossaryStore.getState().glossaries).toEqual([
      {
        id: LEGAL.id,
        name: "",
        terms: [
          { src: "x", tgt: " " },
          { src: "a", tgt: "b" },
        ],
      },
    ]);
    expect(screen.getByText("2 个词条")).toBeTruthy();
  });

  it("a new glossary gets a clock id; deleting the active one leaves none active", () => {
    act(() => useGlossaryStore.getState().setActiveGlossary(LEGAL.id));
    fireEvent.click(screen.getByRole("button", { name: "新建库" }));
    expect((screen.getByRole("textbox", { name: "库名称" }) as HTMLInputElement).value).toBe("新术语库");
    fireEvent.click(screen.getByRole("button", { name: "保存术语库" }));
    const added = useGlossaryStore.getState().glossaries[1];
    expect(added).toMatchObject({ name: "新术语库", terms: [] });
    expect(added?.id).toMatch(/^\d{13,}$/);

    fireEvent.click(within(card("法务")).getByRole("button", { name: "删除" }));
    expect(screen.getByText("确定要删除这个术语库吗？相关的所有术语对都将被清除。")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "确认删除" }));
    expect(useGlossaryStore.getState()).toMatchObject({ glossaries: [added], activeGlossaryId: null });
  });
});

describe("files", () => {
  it("exports CSV through the save dialog with the proposed name and one filter", async () => {
    host.answer({ dialog_save_file: () => "/home/u/法务.csv", write_text_file: () => null });
    fireEvent.click(within(card("法务")).getByRole("button", { name: "CSV" }));
    await act(settle);
    expect(host.argsOf("dialog_save_file")).toEqual([
      { title: "导出术语库", defaultName: "法务.csv", filters: [{ name: "CSV", extensions: ["csv"] }] },
    ]);
    expect(host.argsOf("write_text_file")).toEqual([
      { path: "/home/u/法务.csv", contents: '\uFEFFSource,Target\n"a","b"' },
    ]);
    expect(alert).not.toHaveBeenCalled();
  });

  it.each<[string, Record<string, () => unknown>, string]>([
    [
      "the write",
      { dialog_save_file: () => "/home/u/x.json", write_text_file: () => Promise.reject("disk full") },
      "disk full",
    ],
    [
      "the dialog",
      { dialog_save_file: () => Promise.reject("a file dialog is already open") },
      "a file dialog is already open",
    ],
  ])("reports a failure of %s with 导出失败", async (_, answers, reason) => {
    host.answer(answers);
    fireEvent.click(within(card("法务")).getByRole("button", { name: "JSON" }));
    await act(settle);
    expect(alert).toHaveBeenCalledExactlyOnceWith(`导出失败: ${reason}`);
  });

  it("writes nothing when the save dialog is cancelled", async () => {
    host.answer({ dialog_save_file: () => null });
    fireEvent.click(within(card("法务")).getByRole("button", { name: "JSON" }));
    await act(settle);
    expect(host.argsOf("write_text_file")).toEqual([]);
    expect(alert).not.toHaveBeenCalled();
  });

  it("imports a file as a new glossary named after it, as often as it is chosen", async () => {
    host.answer({
      dialog_open_file: () => "/home/u/terms.json",
      read_file_bytes: () => base64('[{"src":"合同","tgt":"contract"}]'),
    });
    fireEvent.click(screen.getByRole("button", { name: "导入" }));
    await act(settle);
    fireEvent.click(screen.getByRole("button", { name: "导入" }));
    await act(settle);
    const imported = useGlossaryStore.getState().glossaries.slice(1);
    expect(imported.map((g) => [g.name, g.terms])).toEqual([
      ["导入-terms.json", [{ src: "合同", tgt: "contract" }]],
      ["导入-terms.json", [{ src: "合同", tgt: "contract" }]],
    ]);
    expect(imported[0]?.id).not.toBe(imported[1]?.id);
    expect(host.argsOf("dialog_open_file")[0]).toMatchObject({ filters: [{ extensions: ["csv", "json"] }] });
  });

  it.each<[string, Record<string, () => unknown>, string[]]>([
    [
      "JSON that does not parse",
      { dialog_open_file: () => "/t/x.json", read_file_bytes: () => base64("[{") },
      ["解析失败"],
    ],
    [
      "JSON that is not a term list",
      { dialog_open_file: () => "/t/x.json", read_file_bytes: () => base64('{"a":1}') },
      ["解析失败"],
    ],
    [
      "a file that cannot be read",
      { dialog_open_file: () => "/t/x.csv", read_file_bytes: () => Promise.reject("gone") },
      [],
    ],
    ["a cancelled dialog", { dialog_open_file: () => null }, []],
  ])("adds nothing for %s", async (_, answers, alerts) => {
    host.answer(answers);
    fireEvent.click(screen.getByRole("button", { name: "导入" }));
    await act(settle);
    expect(useGlossaryStore.getState().glossaries).toEqual([LEGAL]);
    expect(alert.mock.calls.map((c) => c[0])).toEqual(alerts);
  });
});

describe("in English", () => {
  beforeEach(() => act(() => void showInLanguage("en")));
  afterEach(() => act(() => void showInLanguage("zh-CN")));

  it("redraws the page and counts terms in English", () => {
    expect(screen.getByRole("heading", { name: "Glossaries" })).toBeTruthy();
    expect(within(card("法务")).getByText("1 term")).toBeTruthy();
    act(() =>
      useGlossaryStore.getState().updateGlossary({ ...LEGAL, terms: [...LEGAL.terms, { src: "c", tgt: "d" }] }),
    );
    expect(within(card("法务")).getByText("2 terms")).toBeTruthy();
  });

  it("names the dialogs, the filter, the imported glossary and the failures in English", async () => {
    host.answer({
      dialog_open_file: () => "/home/u/terms.csv",
      read_file_bytes: () => base64("Source,Target\na,b"),
      dialog_save_file: () => Promise.reject("a file dialog is already open"),
    });
    fireEvent.click(screen.getByRole("button", { name: "Import" }));
    fireEvent.click(within(card("法务")).getByRole("button", { name: "JSON" }));
    await act(settle);
    expect(host.argsOf("dialog_open_file")).toEqual([
      { title: "Import glossary", filters: [{ name: "Glossaries (CSV, JSON)", extensions: ["csv", "json"] }] },
    ]);
    expect(host.argsOf("dialog_save_file")[0]).toMatchObject({ title: "Export glossary" });
    expect(useGlossaryStore.getState().glossaries.map((g) => g.name)).toEqual(["法务", "Imported-terms.csv"]);
    expect(alert).toHaveBeenCalledExactlyOnceWith("Export failed: a file dialog is already open");
  });
});
