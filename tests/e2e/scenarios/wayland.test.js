// Start-up in a Wayland session (a headless weston): without XWayland the
// window opens on Wayland and says the shortcut cannot be had; with XWayland
// the window runs on X and Alt+S works there. Either way a second launch
// hands over to the running copy, and with no panel the window knows no one
// shows its tray icon.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By } from "selenium-webdriver";
import {
  closeApp, invokeInPage, launchApp, openApp, startDriver, startSessionBus, startWeston, stopProcess, tempHome, until,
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
    status: { state: "active", how: "xwayland", accelerator: "Alt+S", detail: "" },
    notice: /全局快捷键 Alt\+S 只在本窗口（或其他 X 程序）获得焦点时有效/,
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

// With the desktop portal's GlobalShortcuts on the bus (a portal of the tests'
// own), the shortcut is bound through it and its Activated signal toggles the
// window.
const PORTAL = join(dirname(fileURLToPath(import.meta.url)), "..", "tools", "fake_shortcuts_portal.py");

describe("a Wayland session whose portal offers global shortcuts", { skip: !hasWeston && "weston is not installed" }, () => {
  let weston, bus, home, driver, portal;
  let portalSaid = "";
  before(async () => {
    weston = await startWeston({ xwayland: false });
    bus = await startSessionBus();
    portal = spawn(PORTAL, [], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address }, stdio: ["ignore", "pipe", "inherit"] });
    portal.stdout.on("data", (d) => (portalSaid += d));
    await until("the portal", () => portalSaid.includes("ready"));
    home = tempHome();
    driver = await startDriver(null, home.dir, { env: { ...weston.env, DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });
  after(async () => {
    await driver?.stop();
    await stopProcess(portal);
    await bus?.stop();
    await weston?.stop();
    home?.remove();
  });

  test("Alt+S is bound through the portal, said once, and the portal's press hides the window", async () => {
    const session = await openApp(driver);
    try {
      let answer;
      await until("the portal's answer", async () => {
        answer = await invokeInPage(session, "shortcut_status");
        return answer.value?.state === "active";
      });
      assert.deepEqual(answer.value, { state: "active", how: "portal", accelerator: "ALT+s", detail: "" });
      assert.match(portalSaid, /^bound toggle-window ALT\+s$/m);
      await until("the notice", async () => (await session.findElements(By.css('[data-notice="shortcut"]'))).length > 0);
      assert.match(await session.findElement(By.css('[data-notice="shortcut"]')).getText(), /ALT\+s 已由桌面分配/);

      const visibility = () => session.executeScript("return document.visibilityState");
      assert.equal(await visibility(), "visible");
      portal.kill("SIGUSR1");
      await until("the window to hide", async () => (await visibility()) === "hidden", 5000);
    } finally {
      await closeApp(session);
    }
  });
});
