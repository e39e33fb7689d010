// The window as a desktop user meets it: the tray icon and its menu, Alt+S,
// the close request, and one running copy per session.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import {
  CLOSE_REQUEST, launchApp, sleep, startDisplay, startSessionBus, startTray, tempHome, until, xdotool,
} from "../lib/harness.js";

const run = promisify(execFile);
const TRAY_ICON = ["1248", "784"]; // inside the tray, bottom right

let display, tray, home, app, mainWindow, bus;

async function visible() {
  return (await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$")).includes(mainWindow);
}
const untilVisible = (want) => until(`the window to be ${want ? "shown" : "hidden"}`, async () => (await visible()) === want, 5000);

async function clickTray(button = "1") {
  await xdotool(display.display, "mousemove", ...TRAY_ICON, "click", button);
}

before(async () => {
  display = await startDisplay();
  tray = await startTray(display.display);
  home = tempHome();
  bus = await startSessionBus();
  app = launchApp(display.display, home.dir, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  await until("the main window", async () => {
    for (const id of await xdotool(display.display, "search", "--onlyvisible", "--name", "^Vellumbird$")) {
      const geometry = (await xdotool(display.display, "getwindowgeometry", id)).join(" ");
      if (geometry.includes("1000x700")) mainWindow = id;
    }
    return mainWindow !== undefined;
  });
  await sleep(400); // the tray gate opens 300 ms after start-up
});
after(async () => {
  await app?.stop();
  await tray?.stop();
  await bus?.stop();
  await display?.stop();
  home?.remove();
});

test("a tray click hides the window, the next one brings it back, a click within 300 ms does nothing", async () => {
  await clickTray();
  await untilVisible(false);
  await sleep(400);
  await clickTray();
  await untilVisible(true);

  await sleep(400);
  await clickTray(); // accepted: hides
  await sleep(100);
  await clickTray(); // within 300 ms of the last accepted click: ignored
  await sleep(500);
  assert.equal(await visible(), false);
  await clickTray();
  await untilVisible(true);
});

test("Alt+S toggles on each press, and a held Alt+S toggles once", async () => {
  await xdotool(display.display, "key", "alt+s");
  await untilVisible(false);
  await xdotool(display.display, "key", "alt+s");
  await untilVisible(true);

  await xdotool(display.display, "keydown", "alt+s");
  await sleep(1200); // long enough for the key to repeat
  await xdotool(display.display, "keyup", "alt+s");
  await sleep(300);
  assert.equal(await visible(), false);
  await xdotool(display.display, "key", "alt+s");
  await untilVisible(true);
});

test("a close request hides the window and the process keeps running", async () => {
  await run(CLOSE_REQUEST, [mainWindow], { env: { ...process.env, DISPLAY: display.display } });
  await untilVisible(false);
  assert.equal(app.child.exitCode, null);
  await clickTray();
  await untilVisible(true);
});

test("a second launch shows and focuses the running copy's window and ends with 0", async () => {
  await run(CLOSE_REQUEST, [mainWindow], { env: { ...process.env, DISPLAY: display.display } });
  await untilVisible(false);
  const second = launchApp(display.display, tempHome().dir, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  assert.equal(await second.exited, 0);
  assert.equal(second.stdout, "", "the second launch binds no PDF engine and opens no window");
  await untilVisible(true);
  await until("the focus on the window", async () =>
    (await xdotool(display.display, "getwindowfocus")).includes(mainWindow), 5000);
  assert.equal(app.child.exitCode, null);
});

test("the PDF engine is found beside the program or in binaries/, and without it the program does not start", async () => {
  const built = process.env.VELLUMBIRD_BIN;
  const place = (withLibrary) => {
    const dir = tempHome().dir;
    // The window's program binds the engine from its own folder: both programs go.
    copyFileSync(built, join(dir, "vellumbird"));
    copyFileSync(join(dirname(built), "vellumbird-window"), join(dir, "vellumbird-window"));
    if (withLibrary) {
      const target = join(dir, withLibrary, "libpdfium.so");
      mkdirSync(dirname(target), { recursive: true });
      copyFileSync(join(dirname(built), "libpdfium.so"), target);
    }
    return join(dir, "vellumbird");
  };

  // Each copy on a bus of its own, so it starts rather than hands over.
  const alone = await startSessionBus();
  const env = { DBUS_SESSION_BUS_ADDRESS: alone.address };
  try {
    const missing = launchApp(display.display, tempHome().dir, { bin: place(null), env });
    assert.notEqual(await missing.exited, 0);
    assert.match(missing.stdout, /^尝试加载 Pdfium 路径: ".*\/binaries\/libpdfium\.so"$/m);
    assert.match(missing.stderr, /PDF engine/);
    assert.equal(missing.stderr.trim().split("\n").length, 1, "one line naming the failure");

    // Both places work. Alt+S belongs to the running copy, so these copies
    // say so, a later step than the engine's, and run on without it.
    for (const where of [".", "binaries"]) {
      const copy = launchApp(display.display, tempHome().dir, { bin: place(where), env });
      await until(`the copy with the engine in ${where} past its set-up`, () => /Alt\+S/.test(copy.stderr));
      assert.doesNotMatch(copy.stderr, /PDF engine/, where);
      assert.match(copy.stderr, /another program holds Alt\+S/, where);
      assert.equal(copy.child.exitCode, null, `the copy with the engine in ${where} runs`);
      await copy.stop();
    }
  } finally {
    await alone.stop();
  }
});

test("退出 in the tray menu ends the process with exit code 0", async () => {
  await clickTray("3");
  await sleep(500);
  await xdotool(display.display, "key", "Down", "Return");
  assert.equal(await app.exited, 0);
});

