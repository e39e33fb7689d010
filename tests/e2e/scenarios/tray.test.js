// The tray icon where a StatusNotifierItem host runs (a watcher of the tests'
// own on a private session bus, as a panel would run one): the item
// registers, a click on it toggles the window, and its menu holds the same
// entries as the XEmbed tray's menu and does the same.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import {
  closeApp, invokeInPage, launchApp, openApp, sleep, startDisplay, startDriver, startSessionBus, tempHome,
  until, xdotool,
} from "../lib/harness.js";
import { startTrayWatcher } from "../lib/trayWatcher.js";

let display, bus, watcher, home, app, mainWindow;

async function visible() {
  return (await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$")).includes(mainWindow);
}
const untilVisible = (want) => until(`the window to be ${want ? "shown" : "hidden"}`, async () => (await visible()) === want, 5000);

before(async () => {
  display = await startDisplay();
  bus = await startSessionBus();
  const env = { ...process.env, DISPLAY: display.display, DBUS_SESSION_BUS_ADDRESS: bus.address };
  watcher = await startTrayWatcher(env);
  home = tempHome();
  app = launchApp(display.display, home.dir, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  await until("the item's registration", () => watcher.said().includes("registered "));
  await until("the main window", async () => {
    [mainWindow] = await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$");
    return mainWindow !== undefined;
  });
  await sleep(400); // the click gate opens 300 ms after start-up
});
after(async () => {
  await app?.stop();
  await watcher?.stop();
  await bus?.stop();
  await display?.stop();
  home?.remove();
});

test("the item's menu holds 退出 and 显示/隐藏, in that order", async () => {
  assert.equal(await watcher.panel("labels", "labels"), "labels 退出|显示/隐藏");
});

test("a click on the item hides the window and the next one brings it back; 显示/隐藏 only shows", async () => {
  assert.equal(await watcher.panel("activate", "done"), "done");
  await untilVisible(false);
  await sleep(400);
  await watcher.panel("activate", "done");
  await untilVisible(true);
  await watcher.panel("menu 2", "done");
  await sleep(300);
  assert.equal(await visible(), true);
});

test("退出 in the item's menu ends the program with exit code 0", async () => {
  await watcher.panel("menu 1", "done");
  assert.equal(await app.exited, 0);
});

test("with the item shown, 最小化到托盘 hides the window", async () => {
  const driver = await startDriver(display.display, home.dir, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  const session = await openApp(driver);
  try {
    await until("the item of the driven copy", () => watcher.said().split("registered ").length > 2);
    assert.equal((await invokeInPage(session, "tray_host")).value, "statusnotifier");
    await session.findElement(By.xpath("//header//button[@aria-label='关闭']")).click();
    const toTray = await session.findElement(By.xpath("//button[normalize-space(.)='最小化到托盘']"));
    await session.executeScript("arguments[0].click()", toTray);
    await until("the window to hide", async () =>
      (await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$")).length === 0, 5000);
    assert.equal((await session.findElements(By.css('[data-notice="tray"]'))).length, 0);
    await watcher.panel("activate", "done");
    await until("the item to bring it back", async () =>
      (await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$")).length === 1, 5000);
  } finally {
    await closeApp(session);
    await driver.stop();
  }
});
