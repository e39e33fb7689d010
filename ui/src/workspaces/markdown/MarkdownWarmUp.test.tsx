// The sample laid out after the view opens: out of sight, never read as the
// answer, and gone after it has been laid out.

import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { MarkdownWarmUp, WARM_UP_AFTER_MS } from "./MarkdownWarmUp";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

beforeEach(() =>
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] }),
);
afterEach(() => vi.useRealTimers());

it("lays the sample out once, hidden and not as the answer, then takes it away for good", () => {
  const { container } = render(
    <MarkdownWarmUp className="markdown-body text-lg leading-relaxed" lang="zh-CN" dir="ltr" />,
  );
  const sample = () => container.querySelector("[data-warm-up]");
  expect(sample()).toBeNull();

  act(() => vi.advanceTimersByTime(WARM_UP_AFTER_MS));
  const shown = sample();
  expect(shown?.getAttribute("aria-hidden")).toBe("true");
  expect(shown?.className).toContain("invisible");
  // Formatted like an answer, in the answer's language, but never found as the answer.
  expect(shown?.querySelector("li")).not.toBeNull();
  expect(shown?.querySelector("[lang='zh-CN']")?.className).toBe("markdown-unshown text-lg leading-relaxed");
  expect(container.querySelector(".markdown-body")).toBeNull();

  // A few frames, each drawn before the next is asked for.
  for (let frame = 0; frame < 4; frame++) act(() => vi.advanceTimersByTime(20));
  expect(sample()).toBeNull();
  act(() => vi.advanceTimersByTime(10 * WARM_UP_AFTER_MS));
  expect(sample()).toBeNull();
});
