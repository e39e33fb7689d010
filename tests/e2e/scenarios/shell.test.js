// The application shell on the real window: the close dialog's three
// outcomes and the colour theme, which in "system" mode follows the
// desktop's light/dark preference while the program runs.
//
// The desktop's preference reaches the program two ways, as on a desktop: the
// desktop portal's colour-scheme setting (a portal of our own on a private
// session bus, tools/fake_portal.py), and, where the portal states no
// preference, the GTK theme announced over XSETTINGS by an xsettingsd on the
// display (a theme named "…-dark" is a dark preference).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key } from "selenium-webdriver";
import {
  closeApp, openApp, sleep, startDisplay, startDriver, startTray, stopProcess, tempHome, until, xdotool,
} from "../lib/harness.js";
import { untilFirstScreen } from "../lib/textWorkspace.js";

const TRAY_ICON = ["1248", "784"]; // inside the tray, bottom right

const TOOLS = join(dirname(fileURLToPath(import.meta.url)), "..", "tools");

let display, home, tray, xsettings, driver, bus, portal;

const portalFile = () => join(home.dir, "color-scheme");

/** The desktop portal's colour-scheme setting: 0 no preference, 1 dark, 2 light, announced at once. */
async function setPortalScheme(value) {
  writeFileSync(portalFile(), String(value));
  if (portal) {
    portal.kill("SIGHUP");
    await sleep(100);
  }
}

/** Starts `command` and resolves with it once it printed a line matching `ready`. */
function startUntilLine(command, args, env, ready) {
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const line = out.split("\n").find((l) => ready.test(l));
      if (line !== undefined) resolve({ child, line });
    });
    child.once("exit", (code) => reject(new Error(`${command} ended (${code}) before it was ready: ${out}`)));
  });
}

const xsettingsFile = () => join(home.dir, "xsettingsd.conf");

/** Announces the desktop's preference as a desktop session would: the GTK theme over XSETTINGS. */
async function setDesktopScheme(scheme) {
  writeFileSync(xsettingsFile(), `Net/ThemeName "${scheme === "dark" ? "Adwaita-dark" : "Adwaita"}"\n`);
  if (xsettings) {
    xsettings.kill("SIGHUP"); // xsettingsd reads its file again and announces the change
    await sleep(100);
  }
}

before(async () => {
  display = await startDisplay();
  home = tempHome();
  tray = await startTray(display.display);
  await setDesktopScheme("light");
  xsettings = spawn("xsettingsd", ["-c", xsettingsFile()], {
    env: { ...process.env, DISPLAY: display.display },
    stdio: "ignore",
  });
  await sleep(300);
  bus = await startUntilLine("dbus-daemon", ["--session", "--nofork", "--print-address"], process.env, /^unix:/);
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.line.trim();
  await setPortalScheme(0);
  portal = (await startUntilLine(join(TOOLS, "fake_portal.py"), [portalFile()], process.env, /^ready$/)).child;
  driver = await startDriver(display.display, home.dir);
});
after(async () => {
  await driver?.stop();
  await stopProcess(xsettings);
  await stopProcess(portal);
  await stopProcess(bus?.child);
  await tray?.stop();
  await display?.stop();
  home?.remove();
});

const dataTheme = (app) => app.executeScript("return document.documentElement.getAttribute('data-theme')");
const untilTheme = (app, theme) =>
  until(`the window's theme to be ${theme}`, async () => (await dataTheme(app)) === theme, 3000);

// The visible top-level windows named Vellumbird (xdotool matches names
// without regard to case, so the tray icon's "vellumbird" is among them).
const shownWindows = () => xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$");
let mainWindow;

/** Finds the main window (1000 x 700) once it is shown. */
async function findMainWindow() {
  mainWindow = undefined;
  await until("the main window", async () => {
    for (const id of await shownWindows()) {
      if ((await xdotool(display.display, "getwindowgeometry", id)).join(" ").includes("1000x700")) mainWindow = id;
    }
    return mainWindow !== undefined;
  }, 5000);
}
const mainWindowShown = async () => (await shownWindows()).includes(mainWindow);

/** Stores `state` as "app-config" and opens a new session that loads it. */
async function openWithSettings(state) {
  const first = await openApp(driver);
  try {
    await first.executeScript("localStorage.setItem('app-config', arguments[0])", JSON.stringify({ state, version: 0 }));
  } finally {
    await closeApp(first);
  }
  const app = await openApp(driver);
  await untilFirstScreen(app);
  return app;
}

test("in system mode the window follows the desktop's preference at once, in light and dark mode it does not", async () => {
  await setDesktopScheme("light");
  let app = await openWithSettings({ themeMode: "system", lightTheme: "emerald", darkTheme: "dim" });
  try {
    await untilTheme(app, "emerald");
    await setDesktopScheme("dark");
    await untilTheme(app, "dim");
    await setDesktopScheme("light");
    await untilTheme(app, "emerald");
  } finally {
    await closeApp(app);
  }

  for (const [themeMode, theme] of [["light", "cupcake"], ["dark", "dracula"]]) {
    await setDesktopScheme(themeMode === "light" ? "light" : "dark");
    app = await openWithSettings({ themeMode, lightTheme: "cupcake", darkTheme: "dracula" });
    try {
      await untilTheme(app, theme);
      // The desktop turns the other way; the window keeps its theme.
      await setDesktopScheme(themeMode === "light" ? "dark" : "light");
      await sleep(1000);
      assert.equal(await dataTheme(app), theme, `mode ${themeMode}`);
      assert.equal(
        await app.executeScript("return matchMedia('(prefers-color-scheme: dark)').matches"),
        themeMode === "light",
        "the web view saw the desktop's change",
      );
    } finally {
      await closeApp(app);
    }
  }
  await setDesktopScheme("light");
});

test("in system mode the desktop portal's colour scheme decides, and with no preference the GTK theme does", async () => {
  await setDesktopScheme("light");
  await setPortalScheme(1);
  const app = await openWithSettings({ themeMode: "system", lightTheme: "emerald", darkTheme: "dim" });
  try {
    await untilTheme(app, "dim");
    await setPortalScheme(2);
    await untilTheme(app, "emerald");
    await setPortalScheme(1);
    await untilTheme(app, "dim");
    await setPortalScheme(0); // no preference: the light GTK theme again
    await untilTheme(app, "emerald");
    await setDesktopScheme("dark");
    await untilTheme(app, "dim");
  } finally {
    await closeApp(app);
    await setPortalScheme(0);
    await setDesktopScheme("light");
  }
});

test("a theme chosen in the appearance settings applies to the window at once", async () => {
  const app = await openWithSettings({ themeMode: "system", lightTheme: "emerald", darkTheme: "dim" });
  try {
    await untilTheme(app, "emerald");
    await (await app.findElement(By.xpath("//button[@role='tab'][normalize-space(.)='设置']"))).click();
    await (await app.findElement(By.xpath("//button[normalize-space(.)='外观主题']"))).click();
    const press = async (label) =>
      (await app.findElement(By.xpath(`//button[normalize-space(.)='${label}']`))).click();
    await press("始终暗色");
    await untilTheme(app, "dim");
    await press("始终亮色");
    await untilTheme(app, "emerald");
    const stored = JSON.parse(await app.executeScript("return localStorage.getItem('app-config')"));
    assert.equal(stored.state.themeMode, "light");
  } finally {
    await closeApp(app);
  }
});

// A wrapper that runs the app and writes its exit code to a file, so a
// session can see how the process ended.
function exitRecordingWrapper() {
  const codeFile = join(home.dir, "exit-code");
  const wrapper = join(home.dir, "vellumbird-recording-exit");
  writeFileSync(
    wrapper,
    `#!/bin/sh
"${process.env.VELLUMBIRD_BIN}" "$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
wait "$child"; code=$?
while kill -0 "$child" 2>/dev/null; do wait "$child"; code=$?; done
echo "$code" > "${codeFile}"
`,
  );
  chmodSync(wrapper, 0o755);
  return { wrapper, exitCode: () => (existsSync(codeFile) ? readFileSync(codeFile, "utf8").trim() : null) };
}

test("the close dialog: Escape and a click outside change nothing, 最小化到托盘 hides, 彻底退出 exits with code 0", async () => {
  const recorder = exitRecordingWrapper();
  const app = await openApp(driver, { binary: recorder.wrapper });
  try {
    await untilFirstScreen(app);
    await findMainWindow();
    await sleep(400); // the tray gate opens 300 ms after start-up
    const closeDialog = async () => app.findElements(By.xpath("//div[@role='dialog'][.//h3[normalize-space(.)='关闭应用']]"));
    const openDialog = async () => {
      await (await app.findElement(By.xpath("//header//button[@aria-label='关闭']"))).click();
      await until("the close dialog", async () => (await closeDialog()).length === 1, 3000);
      const [dialog] = await closeDialog();
      assert.match(await dialog.getText(), /你想将程序最小化到托盘以保持后台运行，还是彻底退出程序？/);
      return dialog;
    };
    const untilDialogGone = () => until("the close dialog to go", async () => (await closeDialog()).length === 0, 3000);

    await openDialog();
    await app.actions().sendKeys(Key.ESCAPE).perform();
    await untilDialogGone();
    await sleep(300);
    assert.equal(await mainWindowShown(), true, "Escape leaves the window shown");
    assert.equal(recorder.exitCode(), null, "Escape does not quit");

    const dialog = await openDialog();
    const box = await dialog.findElement(By.css(".modal-box"));
    const { y } = await box.getRect();
    assert.ok(y > 20, `the box leaves room above it: y=${y}`);
    await app.actions().move({ origin: "viewport", x: 20, y: Math.floor(y / 2) }).click().perform();
    await untilDialogGone();
    await sleep(300);
    assert.equal(await mainWindowShown(), true, "a click outside leaves the window shown");
    assert.equal(recorder.exitCode(), null, "a click outside does not quit");

    // Clicked from the page: a hidden window draws no more frames, and a WebDriver click would wait for one.
    const hide = await (await openDialog()).findElement(By.xpath(".//button[normalize-space(.)='最小化到托盘']"));
    await app.executeScript("arguments[0].click()", hide);
    await until("the window to hide", async () => !(await mainWindowShown()), 5000);
    await sleep(500);
    assert.equal(recorder.exitCode(), null, "hiding does not quit");
    // The tray icon is still there and brings the window back.
    await xdotool(display.display, "mousemove", ...TRAY_ICON, "click", "1");
    await until("the tray to show the window again", mainWindowShown, 5000);
    assert.equal((await closeDialog()).length, 0);

    const quit = await (await openDialog()).findElement(By.xpath(".//button[normalize-space(.)='彻底退出']"));
    // The process may end before WebDriver answers the click.
    await quit.click().catch(() => {});
    await until("the process to end", async () => recorder.exitCode() !== null, 10000);
    assert.equal(recorder.exitCode(), "0");
  } finally {
    await closeApp(app);
  }
});
