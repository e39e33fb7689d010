// Starts the real application under WebKitWebDriver on a virtual display and
// hands back a WebDriver session driving its main window.
import { spawn } from "node:child_process";
import { after, before } from "node:test";
import { chmodSync, existsSync, mkdtempSync, rmSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { Capabilities, Key, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";

const BIN = process.env.VELLUMBIRD_BIN;
if (!BIN) throw new Error("VELLUMBIRD_BIN must name the built vellumbird binary (absolute path)");

export const APP_URL = "app://vellumbird/index.html";
/** Sends a window the close request a window manager sends for Alt+F4. */
export const CLOSE_REQUEST = join(dirname(BIN), "close_request");

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** Ends `child` (SIGTERM, then SIGKILL after 3 s); resolves once it has exited. */
export function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
    setTimeout(() => child.kill("SIGKILL"), 3000).unref();
  });
}

/** A virtual X display (Xvfb), shared by the scenarios of one file. */
export async function startDisplay() {
  const dir = mkdtempSync(join(tmpdir(), "vellumbird-xvfb-"));
  const displayFile = join(dir, "display");
  const xvfb = spawn("sh", ["-c", `exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"${displayFile}"`], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  let display = "";
  await until("Xvfb", () => {
    try {
      display = readFileSync(displayFile, "utf8").trim();
    } catch {
      display = "";
    }
    return display !== "";
  });
  return {
    display: `:${display}`,
    async stop() {
      await stopProcess(xvfb);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * A WebKitWebDriver server on the display, whose sessions start the app with
 * its own XDG folders (so local storage lands in `home`) and `env` added to
 * their environment (a null value removes the variable).
 */
export async function startDriver(display, home, { env = {} } = {}) {
  const port = await freePort();
  let log = "";
  const driverEnv = { ...appEnv(display, home), ...env };
  for (const [name, value] of Object.entries(driverEnv)) if (value === null) delete driverEnv[name];
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: driverEnv,
    stdio: ["ignore", "pipe", "pipe"],
  });
  driver.stdout.on("data", (d) => (log += d));
  driver.stderr.on("data", (d) => (log += d));
  const url = `http://127.0.0.1:${port}`;
  await until("WebKitWebDriver", async () => {
    try {
      return (await fetch(`${url}/status`)).ok;
    } catch {
      return false;
    }
  });
  return {
    url,
    /** Everything the driver and the app it started wrote so far. */
    log: () => log,
    stop: () => stopProcess(driver),
  };
}

/**
 * Starts the app and returns a session on its main window, at its page.
 * `binary` may name a wrapper that runs the app (absolute path).
 */
export async function openApp(driverServer, { binary = BIN } = {}) {
  const caps = new Capabilities({
    "webkitgtk:browserOptions": { binary, args: [] },
  });
  const session = await WebDriver.createSession(new Executor(new HttpClient(driverServer.url)), caps);
  await until("the page", async () => (await session.executeScript("return document.readyState")) === "complete");
  return session;
}

/** Ends a session; the app quits with it. */
export async function closeApp(session) {
  try {
    await session.quit();
  } catch {
    // The app may already be gone.
  }
}

/** Calls a host command the way the front end does; resolves {value} or {failure}. */
export function invokeInPage(session, command, args) {
  return session.executeAsyncScript(
    `const [command, args, done] = arguments;
     window.vellumbirdHost.invoke(command, args).then(
       (value) => done({ value: value === undefined ? null : value }),
       (failure) => done({ failure }));`,
    command,
    args,
  );
}

/** The environment the app gets: the display and its own XDG folders. */
export function appEnv(display, home) {
  return {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
    NO_AT_BRIDGE: "1",
  };
}

/**
 * Starts the binary itself (no WebDriver), as a user would, with `env` added
 * to its environment. Resolves once it runs; `exited` resolves with its exit
 * code.
 */
export function launchApp(display, home, { bin = BIN, args = [], env = {} } = {}) {
  const child = spawn(bin, args, { env: { ...appEnv(display, home), ...env }, stdio: ["ignore", "pipe", "pipe"] });
  const app = { child, stdout: "", stderr: "" };
  child.stdout.on("data", (d) => (app.stdout += d));
  child.stderr.on("data", (d) => (app.stderr += d));
  app.exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve(code ?? signal)));
  app.stop = () => stopProcess(child);
  return app;
}

/**
 * A private session bus (dbus-daemon), so the one-copy rule and the desktop
 * services of one scenario meet no other program. `address` goes into
 * DBUS_SESSION_BUS_ADDRESS.
 */
export async function startSessionBus() {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  let out = "";
  daemon.stdout.on("data", (d) => (out += d));
  await until("the session bus", () => out.includes("\n"));
  return { address: out.trim(), stop: () => stopProcess(daemon) };
}

/**
 * A headless Wayland compositor (weston), with XWayland when asked. `env`
 * holds what a client needs to reach it: WAYLAND_DISPLAY and XDG_RUNTIME_DIR,
 * and DISPLAY for XWayland (null without it).
 */
export async function startWeston({ xwayland = false } = {}) {
  const runtime = mkdtempSync(join(tmpdir(), "vellumbird-wayland-"));
  chmodSync(runtime, 0o700);
  const log = join(runtime, "weston.log");
  const args = ["--backend=headless-backend.so", "--socket=wayland-test", "--idle-time=0", `--log=${log}`];
  if (xwayland) args.push("--xwayland");
  const weston = spawn("weston", args, { env: { ...process.env, XDG_RUNTIME_DIR: runtime }, stdio: "ignore" });
  let display = null;
  await until("weston", () => {
    if (!existsSync(join(runtime, "wayland-test"))) return false;
    if (!xwayland) return true;
    const found = readFileSync(log, "utf8").match(/xserver listening on display (:\d+)/);
    display = found ? found[1] : null;
    return display !== null;
  });
  return {
    env: { WAYLAND_DISPLAY: "wayland-test", XDG_RUNTIME_DIR: runtime, DISPLAY: display },
    async stop() {
      await stopProcess(weston);
      rmSync(runtime, { recursive: true, force: true });
    },
  };
}

/** Runs xdotool on `display`; resolves with its standard output lines. */
export function xdotool(display, ...args) {
  return new Promise((resolve) => {
    const child = spawn("xdotool", args, { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    child.stdout.on("data", (d) => (out += d));
    child.once("exit", () => resolve(out.split("\n").filter(Boolean)));
  });
}

/** An XEmbed tray (trayer) in the bottom-right corner, clear of the window. */
export async function startTray(display) {
  const tray = spawn(
    "trayer",
    ["--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "48",
     "--heighttype", "pixel", "--height", "32", "--SetDockType", "false", "--SetPartialStrut", "false"],
    { env: { ...process.env, DISPLAY: display }, stdio: "ignore" },
  );
  await sleep(500);
  return { stop: () => stopProcess(tray) };
}

/** An EWMH window manager (openbox) on the display, so windows can be activated. */
export async function startWindowManager(display, home) {
  const wm = spawn("openbox", ["--sm-disable"], {
    env: { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: join(home, "wm") },
    stdio: "ignore",
  });
  await sleep(300);
  return { stop: () => stopProcess(wm) };
}

/**
 * Answers the file dialog titled `title` as a user would: the path typed into
 * its location field, then Return. Needs a window manager on the display. On
 * a busy machine keys typed while the dialog is still taking the focus can
 * go astray; a dialog still open a few seconds later is answered again.
 */
export async function answerFileDialog(display, title, path) {
  const find = async () => (await xdotool(display, "search", "--onlyvisible", "--name", `^${title}$`))[0];
  let dialog;
  await until(`the dialog "${title}"`, async () => (dialog = await find()) !== undefined, 10000);
  for (let attempt = 1; ; attempt += 1) {
    await xdotool(display, "windowactivate", "--sync", dialog);
    await sleep(300);
    await xdotool(display, "key", "--clearmodifiers", "ctrl+l");
    await sleep(200);
    await xdotool(display, "key", "--clearmodifiers", "ctrl+a");
    await xdotool(display, "type", "--delay", "10", path);
    await sleep(300);
    await xdotool(display, "key", "--clearmodifiers", "Return");
    const closed = await until(`the dialog "${title}" to close`, async () => (await find()) === undefined, 5000)
      .then(() => true, () => false);
    if (closed) return;
    if (attempt === 3) throw new Error(`the dialog "${title}" stayed open after three answers`);
    dialog = (await find()) ?? dialog;
  }
}

export function tempHome() {
  const dir = mkdtempSync(join(tmpdir(), "vellumbird-home-"));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export { sleep, until };

/** Replaces a text field's whole content by typing, as a user would (select all, then type). */
export async function replaceText(field, text) {
  await field.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  if (text !== "") await field.sendKeys(text);
  await until(`the field to hold ${JSON.stringify(text)}`, async () => (await field.getAttribute("value")) === text, 3000);
}

/**
 * Registers the hooks most scenario files share: a display, a home folder and
 * a WebKitWebDriver server for the whole file, and with `{ app: true }` one
 * application session kept open across the file's tests (`ctx.app`). The
 * returned object is filled in before the first test runs.
 */
export function useDriver({ app = false } = {}) {
  const ctx = {};
  before(async () => {
    ctx.display = await startDisplay();
    ctx.home = tempHome();
    ctx.driver = await startDriver(ctx.display.display, ctx.home.dir);
    if (app) ctx.app = await openApp(ctx.driver);
  });
  after(async () => {
    if (ctx.app) await closeApp(ctx.app);
    await ctx.driver?.stop();
    await ctx.display?.stop();
    ctx.home?.remove();
  });
  return ctx;
}
