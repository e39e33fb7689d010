import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";

function dialog(props: Partial<ConfirmDialogProps> = {}) {
  const handlers = { onConfirm: vi.fn(), onCancel: vi.fn(), onClose: vi.fn() };
  const view = render(<ConfirmDialog isOpen title="删除模版" message="确定要删除吗？" {...handlers} {...props} />);
  return { ...handlers, ...view };
}

describe("ConfirmDialog", () => {
  it("shows title, message and the default buttons, cancel first, and stays open after a button", () => {
    const { onConfirm, onCancel } = dialog();
    expect(screen.getByRole("heading").textContent).toBe("删除模版");
    expect(screen.getByText("确定要删除吗？").tagName).toBe("P");
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual(["取消", "确认"]);
    fireEvent.click(buttons[1] as HTMLElement);
    fireEvent.click(buttons[0] as HTMLElement);
    expect([onConfirm.mock.calls.length, onCancel.mock.calls.length]).toEqual([1, 1]);
    expect(screen.queryByRole("dialog")).not.toBeNull();
  });

  it.each([
    [true, "btn-error", "text-error"],
    [false, "btn-primary", "text-info"],
  ])("with isDanger %s marks the confirm button %s and the icon %s", (isDanger, buttonClass, iconClass) => {
    dialog({ isDanger, confirmText: "彻底退出", cancelText: "最小化到托盘" });
    expect(screen.getByRole("button", { name: "彻底退出" }).className).toContain(buttonClass);
    expect(screen.getByRole("heading").querySelector("svg")?.getAttribute("class")).toContain(iconClass);
  });

  it.each([
    ["the Escape key", () => fireEvent.keyDown(document, { key: "Escape" }), 1],
    ["a click on the dimmed area", () => fireEvent.click(screen.getByRole("dialog")), 1],
    ["a click inside the dialog box", () => fireEvent.click(screen.getByText("确定要删除吗？")), 0],
  ])("%s calls onClose %i time(s) and nothing else", (_, act, calls) => {
    const { onClose, onConfirm, onCancel } = dialog();
    act();
    expect(onClose).toHaveBeenCalledTimes(calls);
    expect([onConfirm, onCancel].every((handler) => handler.mock.calls.length === 0)).toBe(true);
  });

  it("takes the focus to its first button, keeps Tab inside, and gives the focus back to its opener on closing", () => {
    function Owner() {
      const [open, setOpen] = useState(false);
      const close = () => setOpen(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            删除
          </button>
          <ConfirmDialog isOpen={open} title="t" message="m" onConfirm={close} onCancel={close} onClose={close} />
        </>
      );
    }
    render(<Owner />);
    const opener = screen.getByRole("button", { name: "删除" });
    opener.focus();
    fireEvent.click(opener);
    const [cancel, confirm] = screen.getAllByRole("button", { name: /取消|确认/ });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(cancel as HTMLElement, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(confirm);
    fireEvent.keyDown(confirm as HTMLElement, { key: "Tab" });
    expect(document.activeElement).toBe(cancel);

    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("is removed while closed and hears no Escape then", () => {
    const { onClose, rerender, onConfirm, onCancel } = dialog();
    rerender(
      <ConfirmDialog
        isOpen={false}
        title="t"
        message="m"
        onConfirm={onConfirm}
        onCancel={onCancel}
        onClose={onClose}
      />,
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });
});
