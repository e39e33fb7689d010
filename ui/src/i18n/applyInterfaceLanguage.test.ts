// The interface-language setting: the default, following the session, and
// switching, for the page's texts and for the host.

import { afterEach, describe, expect, it, vi } from "vitest";
import { interfaceLanguageApplier, type LanguageHost } from "./applyInterfaceLanguage";
import { i18n, showInLanguage, t } from "./index";
import { readInterfaceLanguage, type PageLanguage } from "./interfaceLanguage";

function fakeHost(session: PageLanguage | Error) {
  const told: PageLanguage[] = [];
  const host: LanguageHost & { asked: number } = {
    asked: 0,
    sessionLanguage: vi.fn(async () => {
      host.asked += 1;
      if (session instanceof Error) throw session;
      return session;
    }),
    setInterfaceLanguage: vi.fn(async (language: PageLanguage) => {
      told.push(language);
    }),
  };
  return { host, told };
}

afterEach(async () => {
  await showInLanguage("zh-CN");
});

describe("the interface language", () => {
  it("reads an older or damaged stored value as Chinese", () => {
    for (const stored of [undefined, null, "", "fr", 1, "EN"]) expect(readInterfaceLanguage(stored)).toBe("zh-CN");
    for (const stored of ["zh-CN", "en", "system"] as const) expect(readInterfaceLanguage(stored)).toBe(stored);
  });

  it("starts in Chinese", () => {
    expect(i18n.language).toBe("zh-CN");
    expect(t("shell.tabs.settings")).toBe("设置");
  });

  it.each([
    ["en", "Settings"],
    ["zh-CN", "设置"],
  ] as const)("follows a %s session and asks the host once", async (session, settings) => {
    const { host, told } = fakeHost(session);
    const apply = interfaceLanguageApplier(host);
    expect(await apply("system")).toBe(session);
    expect(t("shell.tabs.settings")).toBe(settings);
    expect(document.documentElement.lang).toBe(session);
    await apply("system");
    expect(host.asked).toBe(1);
    expect(told).toEqual([session]);
  });

  it("stays in Chinese when the host cannot name the session's language", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { host } = fakeHost(new Error("宿主不可用"));
    expect(await interfaceLanguageApplier(host)("system")).toBe("zh-CN");
    expect(t("shell.tabs.settings")).toBe("设置");
  });

  it("switches at once and back, telling the host of each change only", async () => {
    const { host, told } = fakeHost("zh-CN");
    const apply = interfaceLanguageApplier(host);
    // Quick switches end in the last one chosen.
    const switches = [apply("en"), apply("en"), apply("zh-CN"), apply("en")];
    await Promise.all(switches);
    expect(t("text.toolbar.translate")).toBe("Translate");
    expect(told).toEqual(["en", "zh-CN", "en"]);
    await apply("zh-CN");
    expect(t("text.toolbar.translate")).toBe("翻译");
    expect(host.asked).toBe(0);
  });

  it("changes the page's texts even when the host cannot be told", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { host } = fakeHost("en");
    vi.mocked(host.setInterfaceLanguage).mockRejectedValueOnce("宿主不可用");
    const apply = interfaceLanguageApplier(host);
    await apply("en");
    expect(t("shell.tabs.chat")).toBe("Text");
    // Told again at the next application, since the first telling failed.
    await apply("en");
    expect(host.setInterfaceLanguage).toHaveBeenCalledTimes(2);
  });
});
