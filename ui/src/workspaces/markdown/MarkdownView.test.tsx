// What the user sees of a formatted answer, and where a clicked link goes.

import { fireEvent, render, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { MarkdownView } from "./MarkdownView";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
beforeEach(() => {
  host = scriptHost({ open_url: () => null });
});

function view(text: string) {
  return render(<MarkdownView text={text} />).container.firstElementChild as HTMLElement;
}

describe("formatting", () => {
  it("shows two lines separated by one line feed as two paragraphs", () => {
    expect([...view("第一行\n第二行").querySelectorAll("p")].map((p) => p.textContent)).toEqual(["第一行", "第二行"]);
  });

  it("shows a fenced code block with an empty line before, between and after its lines", () => {
    expect(view("```\na\nb\n```").querySelector("pre code")?.textContent).toBe("\na\n\nb\n\n");
  });

  it.each([
    ["inline HTML", "a <b>bold</b> <img src=x onerror=alert(1)>", "a <b>bold</b> <img src=x onerror=alert(1)>"],
    ["an HTML block", "<script>alert(1)</script>", "<script>alert(1)</script>"],
  ])("shows %s as literal text", (_, text, shown) => {
    const root = view(text);
    expect(root.textContent).toContain(shown);
    expect(root.querySelector("b, img, script")).toBeNull();
  });

  it("has no tables, strikethrough or task lists", () => {
    const root = view("| a | b |\n|---|---|\n\n~~gone~~\n\n- [ ] task");
    expect(root.querySelector("table, del, input")).toBeNull();
  });
});

describe("addresses", () => {
  it.each([
    ["[x](https://example.com/a?b=1)", "https://example.com/a?b=1"],
    ["[x](mailto:a@b.c)", "mailto:a@b.c"],
    ["[x](xmpp:a@b.c)", "xmpp:a@b.c"],
    ["[x](../relative)", "../relative"],
    ["[x](javascript:alert(1))", ""],
    ["[x](file:///etc/passwd)", ""],
    ["[x](data:text/html,hi)", ""],
  ])("%s links to %j", (text, href) => {
    expect(view(text).querySelector("a")?.getAttribute("href")).toBe(href);
  });

  it("empties an image address of another scheme", () => {
    expect(view("![i](file:///etc/x.png) ![j](https://e.com/j.png)").querySelectorAll("img[src]")).toHaveLength(1);
  });

  it("opens a clicked web link through the host and never navigates the page", () => {
    const link = view("[site](https://example.com)").querySelector("a") as HTMLAnchorElement;
    const click = fireEvent.click(link);
    expect(click).toBe(false);
    expect(host.argsOf("open_url")).toEqual([{ url: "https://example.com" }]);
  });

  it("asks the host for nothing when a link is not a web address", () => {
    const link = view("[mail](mailto:a@b.c)").querySelector("a") as HTMLAnchorElement;
    expect(fireEvent.click(link)).toBe(false);
    expect(host.log).toEqual([]);
  });
});

describe("a long answer", () => {
  const lines = Array.from({ length: 60 }, (_, i) => `Line ${i}: ${"word ".repeat(20).trim()}`);
  const paragraphs = (root: HTMLElement) => [...root.querySelectorAll("p")].map((p) => p.textContent);

  it("shown at once, is drawn a frame's budget at a time, in order, until all of it shows", async () => {
    const root = view(lines.join("\n"));
    const first = paragraphs(root);
    expect(first.length).toBeGreaterThan(0);
    expect(first.length).toBeLessThan(lines.length);
    expect(first).toEqual(lines.slice(0, first.length));
    await waitFor(() => expect(paragraphs(root)).toEqual(lines));
  });

  it("while it grows, keeps showing what it showed and adds the new lines", async () => {
    const { container, rerender } = render(<MarkdownView text={lines.slice(0, 10).join("\n")} />);
    const root = container.firstElementChild as HTMLElement;
    await waitFor(() => expect(paragraphs(root)).toEqual(lines.slice(0, 10)));
    rerender(<MarkdownView text={lines.slice(0, 12).join("\n")} />);
    expect(paragraphs(root)).toEqual(lines.slice(0, 12));
  });

  it("replaced, disappears at once and is taken apart over frames while the new text shows", async () => {
    const { container, rerender } = render(<MarkdownView text={lines.join("\n")} className="body" />);
    await waitFor(() => expect(paragraphs(container.firstElementChild as HTMLElement)).toEqual(lines));
    const old = container.firstElementChild as HTMLElement;
    for (const next of ["", "新的译文"]) {
      rerender(<MarkdownView text={next} className="body" />);
      const current = container.firstElementChild as HTMLElement;
      expect(current).not.toBe(old);
      expect(paragraphs(current)).toEqual(next === "" ? [] : [next]);
      // The old answer is no longer displayed from the first render on.
      // and is no longer found as an answer by its class.
      expect(old.style.display).toBe("none");
      expect(container.querySelectorAll(".body")).toHaveLength(1);
    }
    await waitFor(() => expect(container.children).toHaveLength(1));
    expect(paragraphs(container.firstElementChild as HTMLElement)).toEqual(["新的译文"]);
  });
});
