import { fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, expect, it, vi } from "vitest";
import { useSettingsStore } from "../../state";
import { scriptHost } from "../../testing/scriptedHost";
import { AppearancePage } from "./AppearancePage";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const panel = (caption: string) => document.querySelector(`[data-panel="${caption}"]`) as HTMLElement;
const tiles = (caption: string) => [...panel(caption).querySelectorAll<HTMLElement>("button[data-theme]")];
const selected = (caption: string) =>
  tiles(caption)
    .filter((t) => t.getAttribute("aria-pressed") === "true")
    .map((t) => t.dataset.theme);

beforeEach(() => {
  scriptHost({});
  render(<AppearancePage />);
});

it("offers the three modes and 20 light and 14 dark tiles, each in its own theme with four swatches", () => {
  expect(
    ["跟随系统", "始终亮色", "始终暗色"].map((label) =>
      screen.getByRole("button", { name: label }).getAttribute("aria-pressed"),
    ),
  ).toEqual(["true", "false", "false"]);
  expect(tiles("亮色主题").map((t) => t.dataset.theme)).toHaveLength(20);
  expect(tiles("暗色主题").map((t) => t.dataset.theme)).toEqual([
    "dark",
    "synthwave",
    "halloween",
    "forest",
    "aqua",
    "black",
    "luxury",
    "dracula",
    "business",
    "night",
    "coffee",
    "dim",
    "sunset",
    "abyss",
  ]);
  for (const tile of [...tiles("亮色主题"), ...tiles("暗色主题")]) {
    expect(tile.textContent).toContain(tile.dataset.theme);
    expect(tile.querySelectorAll("[aria-hidden] > span")).toHaveLength(4);
  }
  expect([selected("亮色主题"), selected("暗色主题")]).toEqual([["emerald"], ["dim"]]);
});

it("a tile sets its panel's theme whatever the mode; a mode button sets the mode", () => {
  fireEvent.click(screen.getByRole("button", { name: "始终暗色" }));
  fireEvent.click(within(panel("亮色主题")).getByTitle("nord"));
  expect(useSettingsStore.getState()).toMatchObject({ themeMode: "dark", lightTheme: "nord", darkTheme: "dim" });
  expect(selected("亮色主题")).toEqual(["nord"]);
  expect(within(panel("亮色主题")).getByText("nord", { selector: ".badge" })).toBeTruthy();
  fireEvent.click(within(panel("暗色主题")).getByTitle("abyss"));
  expect(useSettingsStore.getState().darkTheme).toBe("abyss");
});
