import { describe, expect, it } from "vitest";
import { frameBudget, segmentsToShow } from "./renderBudget";

const of = (...lengths: number[]) => lengths.map((n) => "x".repeat(n));

describe("segmentsToShow", () => {
  it.each([
    ["a new text within the budget shows whole", of(400, 400, 400), 0, 3],
    ["a new text over the budget shows what fits", of(600, 600, 600, 600), 0, 2],
    ["a single segment longer than the budget still shows", of(5000, 10), 0, 1],
    ["a growing text re-counts its last shown segment and adds new ones", of(1000, 1000, 10, 10), 2, 4],
    ["a backlog continues from where the last frame stopped", of(600, 600, 600, 600, 600, 600, 600), 3, 4],
    ["never fewer than shown before", of(100, 100, 5000), 3, 3],
    ["a text that lost segments shows what is left", of(100), 4, 1],
    ["an empty text shows nothing", of(), 0, 0],
  ])("%s", (_, segments, shownBefore, expected) => {
    expect(segmentsToShow(segments, shownBefore, 1500)).toBe(expected);
  });
});

describe("frameBudget", () => {
  it.each([
    [0, 300],
    [1, 600],
    [2, 1200],
    [3, 1500],
    [40, 1500],
  ])("frame %i of a new text parses up to %i units", (frame, budget) => {
    expect(frameBudget(frame)).toBe(budget);
  });
});
