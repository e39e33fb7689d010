import { describe, expect, it } from "vitest";
import { tabIndexAfterKey } from "./tabList";

describe("tabIndexAfterKey", () => {
  it.each([
    ["ArrowRight", 0, "horizontal", 1],
    ["ArrowRight", 2, "horizontal", 0],
    ["ArrowLeft", 0, "horizontal", 2],
    ["ArrowDown", 1, "horizontal", null],
    ["ArrowDown", 2, "vertical", 0],
    ["ArrowUp", 0, "vertical", 2],
    ["ArrowRight", 1, "vertical", null],
    ["Home", 2, "vertical", 0],
    ["End", 0, "horizontal", 2],
    ["Enter", 1, "horizontal", null],
  ] as const)("%s from %i (%s) goes to %s", (key, index, orientation, expected) => {
    expect(tabIndexAfterKey(key, index, 3, orientation)).toBe(expected);
  });
});
