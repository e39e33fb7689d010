import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, expect, it, vi } from "vitest";
import { scriptHost } from "../testing/scriptedHost";
import { SettingsView } from "./SettingsView";

vi.mock("../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

beforeEach(() => {
  scriptHost({});
});

const nav = () => screen.getByRole("navigation");
const sectionButton = (label: string) => screen.getByRole("tab", { name: label });

it("lists the seven sections in order and starts on 模型管理 at every creation", () => {
  const first = render(<SettingsView />);
  expect([...nav().querySelectorAll("button")].map((b) => b.textContent)).toEqual([
    "模型管理",
    "外观主题",
    "提示词管理",
    "术语库管理",
    "桌面",
    "隐私与网络",
    "关于",
  ]);
  expect(sectionButton("模型管理").getAttribute("aria-selected")).toBe("true");
  expect(screen.getByText("AI 服务配置")).toBeTruthy();

  fireEvent.click(sectionButton("外观主题"));
  expect(screen.queryByText("AI 服务配置")).toBeNull();
  expect(screen.getByText("主题类型")).toBeTruthy();

  first.unmount();
  render(<SettingsView />);
  expect(screen.getByText("AI 服务配置")).toBeTruthy();
});

it("builds the chosen page anew on each choice, dropping an open editor", () => {
  render(<SettingsView />);
  fireEvent.click(sectionButton("提示词管理"));
  fireEvent.click(screen.getByRole("button", { name: "新建" }));
  expect(screen.getByText("预览（以下语言仅为示例）")).toBeTruthy();

  fireEvent.click(sectionButton("提示词管理"));
  expect(screen.queryByText("预览（以下语言仅为示例）")).toBeNull();
  expect(screen.getByText("HY-MT 官方模版")).toBeTruthy();
});
