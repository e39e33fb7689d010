// Start-up in a Wayland session (a headless weston): without XWayland the
// window opens on Wayland and says the shortcut cannot be had; with XWayland
// the window runs on X and Alt+S works there. Either way a second launch
// hands over to the running copy, and with no panel the window knows no one
// shows its tray icon.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { By } from "selenium-webdriver";
import {
  closeApp, invokeInPage, launchApp, openApp, startDriver, startSessionBus, startWeston, tempHome, until,
} from "../lib/harness.js";

const hasWeston = (() => {
  try {
    execFileSync("weston", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
})();

const cases = [
  {
    xwayland: false,
    status: { state: "unavailable", how: "none" },
    notice: /当前桌面会话无法注册全局快捷键 Alt\+S/,
  },
  {
    xwayland: true,
    status: { state: "active", how: "x11", accelerator: "Alt+S", detail: "" },
    notice: /全局快捷键 Alt\+S 可用/,
  },
];

for (const { xwayland, status, notice } of cases) {
  describe(`a Wayland session ${xwayland ? "with" : "without"} XWayland`, { skip: !hasWeston && "weston is not installed" }, () => {
    let weston, bus, home, driver;
    before(async () => {
      weston = await startWeston({ xwayland });
      bus = await startSessionBus();
      home = tempHome();
      driver = await startDriver(weston.env.DISPLAY, home.dir, {
        env: { ...weston.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
      });
    });
    after(async () => {
      await driver?.stop();
      await bus?.stop();
      await weston?.stop();
      home?.remove();
    });

    test("the window starts and says once whether Alt+S works", async () => {
      const session = await openApp(driver);
      try {
        let answer;
        await until("the shortcut's status", async () => {
          answer = await invokeInPage(session, "shortcut_status");
          return answer.value && answer.value.state !== "pending";
        });
        assert.deepEqual({ ...answer.value, ...status }, answer.value);
        let text = "";
        await until("the notice", async () => {
          const found = await session.findElements(By.css('[data-notice="shortcut"]'));
          text = found.length > 0 ? await found[0].getText() : "";
          return text !== "";
        });
        assert.match(text, notice);
        // No panel runs here: "最小化到托盘" is told no one shows the icon.
        assert.equal((await invokeInPage(session, "tray_host")).value, "none");
      } finally {
        await closeApp(session);
      }
    });

    test("a launch by hand runs, and a second one hands over to it and ends with 0", async () => {
      const env = { ...weston.env, DISPLAY: weston.env.DISPLAY ?? undefined, DBUS_SESSION_BUS_ADDRESS: bus.address };
      const first = launchApp(weston.env.DISPLAY ?? undefined, tempHome().dir, { env });
      try {
        await until("the first copy past its set-up", () => /Pdfium/.test(first.stdout), 10000);
        const second = launchApp(weston.env.DISPLAY ?? undefined, tempHome().dir, { env });
        assert.equal(await second.exited, 0);
        assert.equal(second.stdout, "");
        assert.equal(first.child.exitCode, null, "the first copy runs on");
      } finally {
        await first.stop();
      }
    });
  });
}
