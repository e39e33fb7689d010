// The list of journals as the user meets it from the document workspace:
// names, sizes, times and states; open, discard, clear the finished ones.

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore } from "../../../state";
import { settle } from "../../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../../testing/scriptedHost";
import { DocumentWorkspace } from "../DocumentWorkspace";
import { createDocumentWorkspaceStore } from "../store";
import { useJournalView } from "./journalStore";
import { finishedJobIds, formatSize } from "./journalList";
import { resetJournalForTests } from "./keepJournal";
import { journalWrite } from "./journalText";

vi.mock("../../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
const flush = () => act(() => settle());
const rows = () => [...document.querySelectorAll<HTMLElement>("tr[data-job]")];
const row = (id: string) => document.querySelector<HTMLElement>(`tr[data-job="${id}"]`)!;

const saved = journalWrite(
  {
    fileName: "旧合同.pdf",
    sourceLang: "en",
    targetLang: "zh-Hans",
    background: "",
    lastRunConfig: { targetLang: "zh-Hans", model: "m1", template: null, glossary: null, background: "" },
    pictureFile: null,
    blocks: [
      { id: "old-1", type: "text", content: "Old one.", translation: "旧一。", status: "done" },
      { id: "old-2", type: "text", content: "Old two.", translation: "", status: "pending" },
    ],
    furniture: [],
  },
  false,
  true,
)!.whole!;

const entry = (id: string, name: string, finished: boolean, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  finished,
  open: false,
  size: 1536,
  modified: new Date(2026, 11, 15, 9, 5).getTime(),
  ...extra,
});

beforeEach(async () => {
  await resetJournalForTests();
  const listed = [
    entry("old-1", "旧合同.pdf", false),
    entry("done-1", "已译完.md", true),
    entry("torn-1", "torn-1", false, { damaged: "the header line is not complete" }),
    entry("gone-1", "丢了原文.txt", false),
  ];
  host = scriptHost({
    list_jobs: () => [...listed],
    read_job: ({ id } = {}) => {
      if (id === "old-1") return { ...listed[0], source: saved.source, progress: saved.progress, updates: [] };
      throw `the job's source is missing: ${String(id)}`;
    },
    delete_job: ({ id } = {}) => {
      listed.splice(
        listed.findIndex((job) => job.id === id),
        1,
      );
      return null;
    },
    write_job: () => null,
  });
  useModelStore.setState({ detectedModels: [{ id: "m1", object: "model" }], currentModelId: "m1" });
  useJournalView.setState({ listOpen: false, notice: null });
  Element.prototype.scrollTo = vi.fn();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

async function openList() {
  render(
    <DocumentWorkspace store={createDocumentWorkspaceStore({ frames: manualFrames().clock, messageBox: () => {} })} />,
  );
  await flush();
  fireEvent.click(screen.getByRole("button", { name: "翻译记录" }));
  await flush();
}

describe("the list of journals", () => {
  it("shows each job's name, size, time and state", async () => {
    await openList();
    expect(rows().map((tr) => [...tr.querySelectorAll("td")].slice(0, 4).map((td) => td.textContent))).toEqual([
      ["旧合同.pdf", "1.5 KB", "2026-12-15 09:05", "未完成"],
      ["已译完.md", "1.5 KB", "2026-12-15 09:05", "已完成"],
      ["torn-1", "1.5 KB", "2026-12-15 09:05", "已损坏"],
      ["丢了原文.txt", "1.5 KB", "2026-12-15 09:05", "未完成"],
    ]);
    expect((within(row("torn-1")).getByRole("button", { name: "打开" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("opens a job stopped where it stood, marks it as shown, and keeps it from being discarded", async () => {
    await openList();
    fireEvent.click(within(row("old-1")).getByRole("button", { name: "打开" }));
    await flush();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "旧合同.pdf" })).toBeTruthy();
    expect(
      [...document.querySelectorAll("article[data-block-id]")].map((card) => card.getAttribute("data-status")),
    ).toEqual(["done", "pending"]);
    expect(screen.getByRole("button", { name: "继续" }).title).toBe("从第 2 段继续");

    fireEvent.click(screen.getByRole("button", { name: "翻译记录" }));
    await flush();
    expect(within(row("old-1")).getByText("当前")).toBeTruthy();
    expect((within(row("old-1")).getByRole("button", { name: "删除" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("says why a job cannot be opened and loads nothing", async () => {
    await openList();
    fireEvent.click(within(row("gone-1")).getByRole("button", { name: "打开" }));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe(
      "无法打开翻译记录: 丢了原文.txt（the job's source is missing: gone-1）",
    );
    expect(document.querySelectorAll("article[data-block-id]")).toHaveLength(0);
  });

  it("discards one journal, damaged ones too, and clears only the finished ones, each once confirmed", async () => {
    await openList();
    fireEvent.click(within(row("torn-1")).getByRole("button", { name: "删除" }));
    const confirm = () => within(screen.getByRole("dialog", { name: "删除翻译记录" }));
    expect(confirm().getByText("删除「torn-1」的翻译记录？其中的原文和译文将无法恢复。")).toBeTruthy();
    fireEvent.click(confirm().getByRole("button", { name: "取消" }));
    await flush();
    expect(host.argsOf("delete_job")).toEqual([]);

    fireEvent.click(within(row("torn-1")).getByRole("button", { name: "删除" }));
    fireEvent.click(confirm().getByRole("button", { name: "删除" }));
    await flush();
    expect(host.argsOf("delete_job")).toEqual([{ id: "torn-1" }]);
    expect(rows().map((tr) => tr.dataset.job)).toEqual(["old-1", "done-1", "gone-1"]);

    fireEvent.click(screen.getByRole("button", { name: "清除已完成" }));
    expect(confirm().getByText("删除 1 份已完成文档的翻译记录？其中的原文和译文将无法恢复。")).toBeTruthy();
    fireEvent.click(confirm().getByRole("button", { name: "删除" }));
    await flush();
    expect(host.argsOf("delete_job")).toEqual([{ id: "torn-1" }, { id: "done-1" }]);
    expect(rows().map((tr) => tr.dataset.job)).toEqual(["old-1", "gone-1"]);
    expect((screen.getByRole("button", { name: "清除已完成" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("what the list shows", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "1.5 KB"],
    [10 * 1024 + 600, "11 KB"],
    [5 * 1024 * 1024, "5 MB"],
    [300 * 1024 * 1024 * 1024, "300 GB"],
  ])("%i bytes read %s", (bytes, shown) => expect(formatSize(bytes)).toBe(shown));

  it("clears finished jobs but never the shown one nor a damaged one", () => {
    const jobs = [
      entry("a", "a", true),
      entry("b", "b", false),
      entry("c", "c", true),
      entry("d", "d", true, { damaged: "x" }),
    ];
    expect(finishedJobIds(jobs, "c")).toEqual(["a"]);
  });
});
