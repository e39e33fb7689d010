// Start-up beside other programs: another X client holds Alt+S, and the
// program starts anyway, says so once in the window, and takes the
// combination the user picks in the settings, at once and at the next start.
// The display has a window manager but no tray: "最小化到托盘" minimises.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { By } from "selenium-webdriver";
import {
  closeApp, invokeInPage, openApp, replaceText, startDisplay, startDriver, startSessionBus, startWindowManager,
  stopProcess, tempHome, until, xdotool,
} from "../lib/harness.js";

const HOLD_SHORTCUT = join(dirname(process.env.VELLUMBIRD_BIN), "hold_shortcut");

let display, bus, home, driver, holder, wm;

before(async () => {
  display = await startDisplay();
  bus = await startSessionBus();
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address; // the driver hands its environment to the app
  home = tempHome();
  wm = await startWindowManager(display.display, home.dir);
  driver = await startDriver(display.display, home.dir);
  holder = spawn(HOLD_SHORTCUT, [], { env: { ...process.env, DISPLAY: display.display }, stdio: ["ignore", "pipe", "inherit"] });
  let said = "";
  holder.stdout.on("data", (d) => (said += d));
  await until("the other program's grab of Alt+S", () => said.includes("held"));
});
after(async () => {
  await stopProcess(holder);
  await driver?.stop();
  await wm?.stop();
  await bus?.stop();
  await display?.stop();
  home?.remove();
});

const notice = async (session) => {
  const found = await session.findElements(By.css('[data-notice="shortcut"]'));
  return found.length === 0 ? null : found[0].getText();
};

test("Alt+S held by another program: the window starts, says so once, and takes another combination", async () => {
  let session = await openApp(driver);
  try {
    await until("the notice", async () => (await notice(session)) !== null);
    assert.match(await notice(session), /Alt\+S 已被其他程序占用.*设置 → 桌面/);
    assert.deepEqual(await invokeInPage(session, "shortcut_status"), {
      value: { state: "taken", accelerator: "Alt+S", how: "x11", detail: "another program holds Alt+S" },
    });

    await session.findElement(By.xpath('//button[normalize-space()="知道了"]')).click();
    await until("the notice to go", async () => (await notice(session)) === null);

    await session.findElement(By.xpath('//button[normalize-space()="设置"]')).click();
    await session.findElement(By.xpath('//button[normalize-space()="桌面"]')).click();
    const field = await session.findElement(By.css('input[aria-label="全局快捷键"]'));
    const state = () => session.findElement(By.css("[data-shortcut-state]")).getText();
    assert.match(await state(), /Alt\+S 已被其他程序占用/);

    await replaceText(field, "Hyper+S");
    await session.findElement(By.xpath('//button[normalize-space()="应用"]')).click();
    await until("the refusal", async () => (await session.findElements(By.css('[role="alert"]'))).length > 0);
    assert.match(await session.findElement(By.css('[role="alert"]')).getText(), /Hyper/);

    await replaceText(field, "ctrl+alt+t");
    await session.findElement(By.xpath('//button[normalize-space()="应用"]')).click();
    await until("the new combination", async () => /Ctrl\+Alt\+T 可用/.test(await state()));
    // The new one is a notice of its own, once.
    assert.match(await notice(session), /Ctrl\+Alt\+T 可用/);
    await session.findElement(By.xpath('//button[normalize-space()="知道了"]')).click();
  } finally {
    await closeApp(session);
  }

  // The next start registers the stored choice and has nothing new to say.
  session = await openApp(driver);
  try {
    await until("the stored combination", async () => {
      const { value } = await invokeInPage(session, "shortcut_status");
      return value?.accelerator === "Ctrl+Alt+T" && value.state === "active";
    });
    assert.equal(await notice(session), null);
    const [window] = await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$");
    assert.ok(window, "the window is shown");
    await xdotool(display.display, "key", "ctrl+alt+t");
    await until("Ctrl+Alt+T to hide the window", async () =>
      !(await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$")).includes(window));
  } finally {
    await closeApp(session);
  }
});

// The ICCCM state the window manager gives `window`: "Normal", "Iconic", or "" once withdrawn (hidden).
function wmState(window) {
  try {
    const out = execFileSync("xprop", ["-id", window, "WM_STATE"], { env: { ...process.env, DISPLAY: display.display } });
    return String(out).match(/window state: (\w+)/)?.[1] ?? "";
  } catch {
    return "";
  }
}

test("without a tray, 最小化到托盘 minimises the window instead of hiding it, says so once, and a remembered choice is kept", async () => {
  const session = await openApp(driver);
  try {
    let window;
    await until("the window", async () => {
      [window] = await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$");
      return window !== undefined;
    });
    assert.equal(wmState(window), "Normal");
    assert.equal((await invokeInPage(session, "tray_host")).value, "none");

    await session.findElement(By.xpath("//header//button[@aria-label='关闭']")).click();
    const remember = await session.findElement(By.xpath("//label[contains(., '记住我的选择')]//input"));
    await remember.click();
    const toTray = await session.findElement(By.xpath("//button[normalize-space(.)='最小化到托盘']"));
    await session.executeScript("arguments[0].click()", toTray);
    await until("the window to be minimised", () => wmState(window) === "Iconic");

    await xdotool(display.display, "windowactivate", "--sync", window);
    await until("the window back", () => wmState(window) === "Normal");
    const said = await session.findElement(By.css('[data-notice="tray"]')).getText();
    assert.match(said, /没有系统托盘.*最小化到了任务栏/);
    await session.findElement(By.xpath('//*[@data-notice="tray"]//button[normalize-space()="知道了"]')).click();

    // Remembered: the close button minimises at once, and the notice stays read.
    await session.executeScript("arguments[0].click()", await session.findElement(By.xpath("//header//button[@aria-label='关闭']")));
    await until("the window minimised again", () => wmState(window) === "Iconic");
    assert.equal((await session.findElements(By.xpath("//h3[normalize-space(.)='关闭应用']"))).length, 0);
    assert.equal((await session.findElements(By.css('[data-notice="tray"]'))).length, 0);
    const stored = await session.executeScript("return JSON.parse(localStorage.getItem('app-config')).state.closeAction");
    assert.equal(stored, "tray");
  } finally {
    await closeApp(session);
  }
});
