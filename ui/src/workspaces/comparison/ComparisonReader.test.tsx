// The comparison reader's dialog: rows and numbering, search with badge and
// footer, the waiting indicator, closing, and the query kept across openings.

import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ComparisonReader, unpairedNotice } from "./ComparisonReader";
import { pairParagraphs } from "./rows";

interface ReaderProps {
  isOpen?: boolean;
  sourceText?: string;
  targetText?: string;
  /** The translation is still arriving. */
  arriving?: boolean;
}

function reader(props: ReaderProps = {}) {
  const onClose = vi.fn();
  const view = (next: ReaderProps) => {
    const all = { isOpen: true, sourceText: "", targetText: "", arriving: false, ...props, ...next };
    const comparison = pairParagraphs(all.sourceText, all.targetText, all.arriving);
    return <ComparisonReader onClose={onClose} isOpen={all.isOpen} comparison={comparison} />;
  };
  const rendered = render(view({}));
  const rerender = (next: ReaderProps) => rendered.rerender(view(next));
  return { onClose, rerender };
}

const search = () => screen.getByPlaceholderText("搜索原文或译文关键词...");
const labels = () => screen.queryAllByText(/^(原文|结果) #\d+$/).map((label) => label.textContent);

describe("rows", () => {
  it("numbers the rows and marks target lines still waiting", () => {
    reader({ sourceText: "一\n\n二\n   \n三", targetText: "One\nTwo", arriving: true });
    expect(labels()).toEqual(["原文 #1", "结果 #1", "原文 #2", "结果 #2", "原文 #3", "结果 #3"]);
    const third = screen.getByText("三").closest("li") as HTMLElement;
    expect(third.querySelector(".loading-dots")).not.toBeNull();
    expect(screen.getByText("合计段落: 3")).toBeTruthy();
    expect(screen.queryByText(/筛选结果/)).toBeNull();
  });

  it("follows the translation as it streams", () => {
    const { rerender } = reader({ sourceText: "一\n二", targetText: "", arriving: true });
    expect(document.querySelectorAll(".loading-dots")).toHaveLength(2);
    rerender({ targetText: "One\nTw" });
    expect(screen.getByText("Tw")).toBeTruthy();
    expect(document.querySelectorAll(".loading-dots")).toHaveLength(0);
  });

  it("shows a finished translation with another number of paragraphs unpaired, and says so", () => {
    reader({ sourceText: "一\n二\n三", targetText: "One\nTwo and three" });
    expect(screen.getByRole("note").textContent).toBe(unpairedNotice(3, 2));
    expect(document.querySelectorAll("li")).toHaveLength(0);
    const [source, target] = ["原文全文", "译文全文"].map((name) => screen.getByRole("region", { name }));
    expect([...source!.querySelectorAll("p")].map((p) => p.textContent)).toEqual(["一", "二", "三"]);
    expect([...target!.querySelectorAll("p")].map((p) => p.textContent)).toEqual(["One", "Two and three"]);
    expect(screen.getByText("合计段落: 原文 3 / 译文 2")).toBeTruthy();
    fireEvent.change(search(), { target: { value: "two" } });
    expect(screen.getByText("Two and three")).toBeTruthy();
    expect(screen.queryByText("一")).toBeNull();
    expect(screen.getByText("筛选结果: 1")).toBeTruthy();
  });

  it("shows the empty message and a total of 0 for two empty texts", () => {
    reader();
    expect(screen.getByText("没有找到相关匹配内容")).toBeTruthy();
    expect(screen.getByText("合计段落: 0")).toBeTruthy();
  });

  it("shows lines as plain text", () => {
    reader({ sourceText: "**bold** <i>x</i>", targetText: "# title" });
    expect(screen.getByText("**bold** <i>x</i>")).toBeTruthy();
    expect(screen.getByText("# title")).toBeTruthy();
  });
});

describe("search", () => {
  const source = Array.from({ length: 10 }, (_, i) => `line ${i + 1}`).join("\n");
  const target = Array.from({ length: 10 }, (_, i) => (i === 3 || i === 8 ? `ABC ${i + 1}` : `译文 ${i + 1}`)).join(
    "\n",
  );

  it("keeps matching rows, renumbered among them, with the badge and the footer", () => {
    reader({ sourceText: source, targetText: target });
    fireEvent.change(search(), { target: { value: "abc" } });
    expect(labels()).toEqual(["原文 #1", "结果 #1", "原文 #2", "结果 #2"]);
    expect(screen.getByText("ABC 9")).toBeTruthy();
    expect(within(search().closest("label") as HTMLElement).getByText("2 匹配")).toBeTruthy();
    expect(screen.getByText("筛选结果: 2")).toBeTruthy();
    expect(screen.getByText("合计段落: 10")).toBeTruthy();
  });

  it("shows the empty message when nothing matches, with the total still there", () => {
    reader({ sourceText: source, targetText: target });
    fireEvent.change(search(), { target: { value: "nowhere" } });
    expect(screen.getByText("没有找到相关匹配内容")).toBeTruthy();
    expect(screen.getByText("筛选结果: 0")).toBeTruthy();
    expect(screen.getByText("合计段落: 10")).toBeTruthy();
  });

  it("keeps the query when the dialog is closed and opened again", () => {
    const { rerender } = reader({ sourceText: source, targetText: target });
    fireEvent.change(search(), { target: { value: "ABC" } });
    rerender({ isOpen: false });
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender({ isOpen: true });
    expect((search() as HTMLInputElement).value).toBe("ABC");
    expect(screen.getByText("筛选结果: 2")).toBeTruthy();
  });
});

describe("closing", () => {
  it.each([
    ["the Escape key", () => fireEvent.keyDown(document, { key: "Escape" }), 1],
    ["the close button", () => fireEvent.click(screen.getByLabelText("退出对照阅读")), 1],
    ["a click outside the dialog box", () => fireEvent.click(screen.getByRole("dialog")), 0],
  ])("%s calls onClose %i time(s)", (_, act, calls) => {
    const { onClose } = reader({ sourceText: "a", targetText: "b" });
    act();
    expect(onClose).toHaveBeenCalledTimes(calls);
  });

  it("ignores Escape while closed", () => {
    const { onClose } = reader({ isOpen: false });
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });
});
