// What the page can and cannot do through the host's platform facilities:
// files only where the user chose them, addresses only http(s) and only the
// release server for GET, the API key kept out of the page's storage, and
// the window's state as the window manager sees it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, statSync, symlinkSync, truncateSync, writeFileSync } from "node:fs";
import { arch } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { answerFileDialog, closeApp, invokeInPage, openApp, sleep, startDisplay, startDriver, tempHome, until } from "../lib/harness.js";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");

let display, home, windowManager, driver, app;
before(async () => {
  display = await startDisplay();
  home = tempHome();
  // Maximising is the window manager's work: an EWMH one runs on this display.
  windowManager = spawn("openbox", ["--sm-disable"], {
    env: { ...process.env, DISPLAY: display.display, HOME: home.dir, XDG_CONFIG_HOME: join(home.dir, "wm") },
    stdio: "ignore",
  });
  await sleep(300);
  // A default "browser" for http and https in the app's own XDG folders: it
  // records the addresses it is asked to open.
  const applications = join(home.dir, "data", "applications");
  mkdirSync(applications, { recursive: true });
  mkdirSync(join(home.dir, "config"), { recursive: true });
  const recorder = join(home.dir, "browser.sh");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(home.dir, "opened.txt")}'\n`);
  chmodSync(recorder, 0o755);
  writeFileSync(
    join(applications, "vellumbird-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(home.dir, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=vellumbird-test-browser.desktop\nx-scheme-handler/https=vellumbird-test-browser.desktop\n",
  );
  // No session bus answers, so no Secret Service does: the key goes to the file.
  process.env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${join(home.dir, "no-bus")}`;
  driver = await startDriver(display.display, home.dir);
  app = await openApp(driver);
});
after(async () => {
  if (app) await closeApp(app);
  await driver?.stop();
  if (windowManager && windowManager.exitCode === null) {
    const ended = new Promise((resolve) => windowManager.once("exit", resolve));
    windowManager.kill("SIGTERM");
    await ended;
  }
  await display?.stop();
  home?.remove();
});

const refusal = (value) => ({ failure: value });

test("the page reads and writes no file the user did not choose", async () => {
  const document = join(home.dir, "notes.md");
  writeFileSync(document, "private notes");
  const reads = [
    ["/etc/passwd", "path was not chosen by the user: /etc/passwd"],
    [document, `path was not chosen by the user: ${document}`],
    [`${home.dir}/../${home.dir.split("/").pop()}/notes.md`, `path was not chosen by the user: ${home.dir}/../${home.dir.split("/").pop()}/notes.md`],
    ["/proc/self/environ", "path was not chosen by the user: /proc/self/environ"],
    ["notes.md", "path is not absolute: notes.md"],
    ["", "path is empty"],
  ];
  for (const [path, failure] of reads) {
    assert.deepEqual(await invokeInPage(app, "read_file_bytes", { path }), refusal(failure), path);
  }

  const target = join(home.dir, "Translated_notes.md");
  const writes = [
    [target, `path was not returned by the save dialog: ${target}`],
    [document, `path was not returned by the save dialog: ${document}`],
    [join(home.dir, "config", "autostart.desktop"), `path was not returned by the save dialog: ${join(home.dir, "config", "autostart.desktop")}`],
  ];
  for (const [path, failure] of writes) {
    assert.deepEqual(await invokeInPage(app, "write_text_file", { path, contents: "overwritten" }), refusal(failure), path);
    assert.deepEqual(await invokeInPage(app, "write_file_bytes", { path, data: "UEsDBA==" }), refusal(failure), path);
  }
  assert.equal(existsSync(target), false);
  assert.equal(readFileSync(document, "utf8"), "private notes");

  assert.deepEqual(await invokeInPage(app, "read_file_bytes", {}), refusal(
    "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"));
});

// Answers the file dialog titled `title` as a user would (see the harness).
const answerDialog = (title, path) => answerFileDialog(display.display, title, path);

test("a file picked in the open dialog can be read, a path from the save dialog written once", async () => {
  const picked = join(home.dir, "picked.txt");
  writeFileSync(picked, "选中的文件");
  const other = join(home.dir, "other.txt");
  writeFileSync(other, "not picked");
  const opening = invokeInPage(app, "dialog_open_file", { title: "Pick a document", filters: [{ name: "Text", extensions: ["txt", "md"] }] });
  await answerDialog("Pick a document", picked);
  assert.deepEqual(await opening, { value: picked });
  assert.deepEqual(await invokeInPage(app, "read_file_bytes", { path: picked }), { value: Buffer.from("选中的文件").toString("base64") });
  assert.deepEqual(await invokeInPage(app, "read_file_bytes", { path: other }), refusal(`path was not chosen by the user: ${other}`));

  const target = join(home.dir, "Translated_picked.md");
  const saving = invokeInPage(app, "dialog_save_file", { title: "Save the translation", defaultName: "Translated_picked.md" });
  await answerDialog("Save the translation", target);
  assert.deepEqual(await saving, { value: target });
  assert.deepEqual(await invokeInPage(app, "write_text_file", { path: target, contents: "# 译文\n" }), { value: null });
  assert.equal(readFileSync(target, "utf8"), "# 译文\n");
  assert.deepEqual(await invokeInPage(app, "write_text_file", { path: target, contents: "again" }),
    refusal(`path was not returned by the save dialog: ${target}`));
  assert.equal(readFileSync(target, "utf8"), "# 译文\n");
});

test("read_document_text from the page reads only chosen documents, within the reader's budget", async () => {
  const secret = join(home.dir, "secret.txt");
  writeFileSync(secret, "not chosen");
  const link = join(home.dir, "passwd.txt");
  symlinkSync("/etc/passwd", link);
  const refused = [
    [secret, `path was not chosen by the user: ${secret}`],
    [link, `path was not chosen by the user: ${link}`],
    ["/etc/passwd\u0000.txt", "path has a NUL character"],
    [`${secret}\u0000.md`, "path has a NUL character"],
    ["secret.txt", "path is not absolute: secret.txt"],
    ["/etc/passwd", "path was not chosen by the user: /etc/passwd"],
  ];
  for (const [path, failure] of refused) {
    assert.deepEqual(await invokeInPage(app, "read_document_text", { path }), refusal(failure), JSON.stringify(path));
  }

  // Chosen in the open dialog: read, and again (a grant serves the whole run).
  const chosen = join(home.dir, "chosen.md");
  writeFileSync(chosen, "# 选中的文档\r\n");
  const opening = invokeInPage(app, "dialog_open_file", { title: "导入文档" });
  await answerDialog("导入文档", chosen);
  assert.deepEqual(await opening, { value: chosen });
  for (let read = 0; read < 2; read += 1) {
    assert.deepEqual(await invokeInPage(app, "read_document_text", { path: chosen }), { value: "# 选中的文档\r\n" });
  }
  assert.deepEqual(await invokeInPage(app, "read_document_text", { path: secret }), refusal(`path was not chosen by the user: ${secret}`));

  // A chosen file over the budget (sparse, 10 GiB) is refused on its size at once.
  const huge = join(home.dir, "huge.txt");
  writeFileSync(huge, "");
  truncateSync(huge, 10 * 2 ** 30);
  const choosing = invokeInPage(app, "dialog_open_file", { title: "导入文档" });
  await answerDialog("导入文档", huge);
  assert.deepEqual(await choosing, { value: huge });
  const started = Date.now();
  assert.deepEqual(await invokeInPage(app, "read_document_text", { path: huge }),
    refusal("file is larger than the 64 MiB limit of text and Markdown files: 10737418240 bytes"));
  assert.ok(Date.now() - started < 5000, `${Date.now() - started} ms`);
});

test("open_url hands only http and https addresses to the default handler", async () => {
  const refused = [
    ["file:///etc/passwd", "only http and https addresses open"],
    ["javascript:alert(1)", "only http and https addresses open"],
    ["smb://server/share", "only http and https addresses open"],
    ["vellumbird://settings", "only http and https addresses open"],
    ["https://user:pw@example.com/", "address has user info"],
    ["https://example.com/\nx", "address has control characters"],
    ["https://example.com/a b", "address has white space"],
    [`https://example.com/${"a".repeat(2100)}`, "address is longer than 2048 characters"],
  ];
  for (const [url, reason] of refused) {
    const answer = await invokeInPage(app, "open_url", { url });
    assert.ok(answer.failure?.startsWith(reason), `${url.slice(0, 40)}: ${JSON.stringify(answer)}`);
  }
  assert.deepEqual(await invokeInPage(app, "open_url", { url: "HTTPS://Example.com:443/download?v=1.0.3" }), { value: null });
  const opened = join(home.dir, "opened.txt");
  await until("the handler to record the address", () => existsSync(opened), 5000);
  assert.equal(readFileSync(opened, "utf8"), "https://Example.com/download?v=1.0.3\n");
});

test("http_get reaches nothing outside the release server", async () => {
  const base = "https://releases.vellumbird.app/Vellumbird/Desktop/";
  const refused = [
    ["https://example.com/Vellumbird/Desktop/version.json", "address outside the release server"],
    ["http://releases.vellumbird.app/Vellumbird/Desktop/version.json", "address outside the release server"],
    ["https://releases.vellumbird.app:8443/Vellumbird/Desktop/version.json", "address outside the release server"],
    ["https://releases.vellumbird.app/Vellumbird/secrets.json", "address outside the release server"],
    [`${base}../../etc/passwd`, "address path has dot segments"],
    [`${base}%2e%2e/%2e%2e/x`, "address path has dot segments"],
    [`${base}..%2Fx`, "address path has an encoded slash"],
    ["https://releases.vellumbird.app@evil.example/Vellumbird/Desktop/version.json", "address has user info"],
    ["http://127.0.0.1:9/Vellumbird/Desktop/version.json", "address outside the release server"],
    ["file:///Vellumbird/Desktop/version.json", "only http and https addresses are fetched"],
  ];
  for (const [url, reason] of refused) {
    const answer = await invokeInPage(app, "http_get", { url });
    assert.ok(answer.failure?.startsWith(reason), `${url}: ${JSON.stringify(answer)}`);
  }
});

test("the program names its version and the system", async () => {
  const project = readFileSync(join(ROOT, "CMakeLists.txt"), "utf8").match(/project\(vellumbird VERSION ([0-9.]+)/)[1];
  assert.deepEqual(await invokeInPage(app, "app_version", {}), { value: project });
  const archNames = { x64: "x86_64", arm64: "aarch64", ia32: "x86", arm: "arm", riscv64: "riscv64", ppc64: "powerpc64", s390x: "s390x" };
  assert.deepEqual(await invokeInPage(app, "os_info", {}), { value: { os: "linux", arch: archNames[arch()] ?? arch() } });
});

test("the window's maximised state makes the round trip", async () => {
  assert.deepEqual(await invokeInPage(app, "window_is_maximized", {}), { value: false });
  assert.deepEqual(await invokeInPage(app, "window_maximize", {}), { value: null });
  await until("the window to be maximised", async () => (await invokeInPage(app, "window_is_maximized", {})).value === true, 5000);
  assert.deepEqual(await invokeInPage(app, "window_unmaximize", {}), { value: null });
  await until("the window to be restored", async () => (await invokeInPage(app, "window_is_maximized", {})).value === false, 5000);
});

test("the API key lives in a private file when no Secret Service answers, never in the log", async () => {
  const key = "sk-e2e-7d41c0ffee";
  const file = join(home.dir, "config", "vellumbird", "api-key");
  assert.deepEqual(await invokeInPage(app, "read_api_key", {}), { value: null });
  assert.deepEqual(await invokeInPage(app, "write_api_key", { apiKey: key }), { value: null });
  assert.deepEqual(await invokeInPage(app, "read_api_key", {}), { value: key });
  assert.equal(readFileSync(file, "utf8"), key);
  assert.equal(statSync(file).mode & 0o777, 0o600);
  assert.deepEqual(await invokeInPage(app, "write_api_key", { apiKey: null }), { value: null });
  assert.equal(existsSync(file), false);
  assert.deepEqual(await invokeInPage(app, "read_api_key", {}), { value: null });

  await sleep(100);
  const log = driver.log();
  assert.equal(log.match(/no Secret Service answers/g)?.length, 1);
  assert.equal(log.includes(key), false);
  const storage = await app.executeScript("return JSON.stringify(Object.assign({}, window.localStorage))");
  assert.equal(storage.includes(key), false);
});
