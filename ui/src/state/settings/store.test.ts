import { beforeEach, describe, expect, it, vi } from "vitest";
import { localStorageText } from "../../testing/localStorageText";
import { scriptHost } from "../../testing/scriptedHost";
import { HISTORY_LIMIT } from "./initialState";
import { settingsSelectors } from "./selectors";
import { createSettingsStore, useSettingsStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

beforeEach(() => {
  scriptHost({ write_api_key: () => null });
});

describe("app-config at a first start", () => {
  it("holds the defaults", () => {
    const { getState } = createSettingsStore();
    expect(getState()).toMatchObject({
      ollamaEndpoint: "http://localhost:11434",
      apiKey: "kestro",
      themeMode: "system",
      lightTheme: "emerald",
      darkTheme: "dim",
      customPrompt: "",
      temperature: 0.7,
      top_p: 0.9,
      history: [],
      onBlockError: "stop",
      globalShortcut: "Alt+S",
      shortcutNoticeSeen: "",
      closeAction: "ask",
      trayMissingNoticeSeen: false,
    });
  });

  it("stores all fields but the key, in order, at the first change", () => {
    useSettingsStore.getState().clearHistory();
    expect(localStorage.getItem("app-config")).toBe(
      '{"state":{"ollamaEndpoint":"http://localhost:11434","themeMode":"system","lightTheme":"emerald","darkTheme":"dim","customPrompt":"","temperature":0.7,"top_p":0.9,"history":[],"onBlockError":"stop","globalShortcut":"Alt+S","shortcutNoticeSeen":"","closeAction":"ask","trayMissingNoticeSeen":false,"keepHistory":true,"checkForUpdates":true,"interfaceLanguage":"zh-CN"},"version":0}',
    );
  });
});

describe("app-config operations", () => {
  it.each<[string, (s: ReturnType<typeof useSettingsStore.getState>) => void, string]>([
    ["setEndpoint", (s) => s.setEndpoint(""), '"ollamaEndpoint":""'],
    ["setThemeMode", (s) => s.setThemeMode("dark"), '"themeMode":"dark"'],
    ["setLightTheme", (s) => s.setLightTheme("cupcake"), '"lightTheme":"cupcake"'],
    ["setDarkTheme", (s) => s.setDarkTheme("night"), '"darkTheme":"night"'],
    ["setCustomPrompt", (s) => s.setCustomPrompt("$1 {{text}}"), '"customPrompt":"$1 {{text}}"'],
    ["setParams with temperature 0", (s) => s.setParams(0, 0.9), '"temperature":0,"top_p":0.9'],
    ["setParams", (s) => s.setParams(1.25, 0.5), '"temperature":1.25,"top_p":0.5'],
  ])("%s is stored as written", (_, operate, storedPart) => {
    operate(useSettingsStore.getState());
    expect(localStorage.getItem("app-config")).toContain(storedPart);
  });

  it("keeps the newest 20 history records, newest first", () => {
    const { addHistory } = useSettingsStore.getState();
    for (let call = 1; call <= HISTORY_LIMIT + 1; call += 1) addHistory(`source ${call}`, `译文 ${call}`);

    const { history } = useSettingsStore.getState();
    expect(history).toHaveLength(HISTORY_LIMIT);
    expect(history.map((r) => r.src)).toEqual(
      Array.from({ length: HISTORY_LIMIT }, (_, i) => `source ${HISTORY_LIMIT + 1 - i}`),
    );
    expect(history.at(-1)).toMatchObject({ src: "source 2", tgt: "译文 2" });
    expect(localStorage.getItem("app-config")).not.toContain('"source 1"');
  });

  it("stores a history record with its fields in order, id and time from two clock readings", () => {
    vi.spyOn(Date, "now").mockReturnValueOnce(1700000000000).mockReturnValueOnce(1700000000001);
    useSettingsStore.getState().addHistory("你好", "Hello");
    expect(localStorage.getItem("app-config")).toContain(
      '"history":[{"id":"1700000000000","src":"你好","tgt":"Hello","time":1700000000001}]',
    );
  });

  it("removeHistory drops the one record and keeps the others in order", () => {
    vi.spyOn(Date, "now").mockReturnValueOnce(1).mockReturnValueOnce(1).mockReturnValueOnce(2).mockReturnValueOnce(2);
    const { addHistory, removeHistory } = useSettingsStore.getState();
    addHistory("a", "甲");
    addHistory("b", "乙");
    addHistory("c", "丙");
    const middle = useSettingsStore.getState().history[1]?.id ?? "";
    removeHistory(middle);
    removeHistory("no such id");
    expect(useSettingsStore.getState().history.map((r) => r.src)).toEqual(["c", "a"]);
    expect(localStorage.getItem("app-config")).not.toContain('"src":"b"');
  });

  it("keeps no history while keepHistory is off, and empties the stored one in the same write", () => {
    const { addHistory, setKeepHistory } = useSettingsStore.getState();
    addHistory("kept before", "之前");
    const writes = vi.spyOn(Storage.prototype, "setItem");

    setKeepHistory(false);
    expect(writes).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem("app-config")).toContain('"history":[]');
    expect(localStorage.getItem("app-config")).toContain('"keepHistory":false');
    addHistory("secret", "机密");
    expect(useSettingsStore.getState().history).toEqual([]);
    expect(localStorage.getItem("app-config")).not.toContain("机密");

    setKeepHistory(true);
    addHistory("kept again", "再次");
    expect(useSettingsStore.getState().history.map((r) => r.src)).toEqual(["kept again"]);
  });

  it("clearHistory empties the history", () => {
    const { addHistory, clearHistory } = useSettingsStore.getState();
    addHistory("a", "b");
    clearHistory();
    expect(useSettingsStore.getState().history).toEqual([]);
  });
});

describe("app-config loading", () => {
  it("takes the stored endpoint, and an empty history when none is stored", () => {
    localStorage.setItem(
      "app-config",
      '{"state":{"ollamaEndpoint":"http://gpu-box:8080","temperature":0},"version":0}',
    );
    const { getState } = createSettingsStore();
    expect(getState()).toMatchObject({
      ollamaEndpoint: "http://gpu-box:8080",
      temperature: 0,
      history: [],
      keepHistory: true,
      checkForUpdates: true,
      // Stored before the interface language could be chosen: the default.
      interfaceLanguage: "zh-CN",
    });
  });

  it("takes only whole history records, so a damaged entry cannot break the history view", () => {
    const whole = { id: "1", src: "猫", tgt: "cat", time: 1 };
    localStorage.setItem(
      "app-config",
      JSON.stringify({
        state: { history: [null, whole, { id: 2, src: "x", tgt: "y", time: 2 }, "text", { id: "3", src: "z" }] },
        version: 0,
      }),
    );
    expect(createSettingsStore().getState().history).toEqual([whole]);
  });

  it("never takes a key from local storage, and drops it at the next write", () => {
    localStorage.setItem("app-config", '{"state":{"apiKey":"sk-left-behind","darkTheme":"night"},"version":0}');
    const store = createSettingsStore();
    expect(store.getState()).toMatchObject({ apiKey: "kestro", darkTheme: "night" });

    store.getState().setThemeMode("light");
    expect(localStorage.getItem("app-config")).not.toContain("apiKey");
  });

  it("writes a stored member it does not know back with the next change", () => {
    localStorage.setItem("app-config", '{"state":{"fontSize":14},"version":0}');
    const store = createSettingsStore();
    store.getState().setThemeMode("light");
    expect(localStorage.getItem("app-config")).toMatch(
      /"history":\[\],"onBlockError":"stop","globalShortcut":"Alt\+S","shortcutNoticeSeen":"","closeAction":"ask","trayMissingNoticeSeen":false,"keepHistory":true,"checkForUpdates":true,"interfaceLanguage":"zh-CN","fontSize":14\},"version":0\}$/,
    );
  });
});

describe("the key as the host receives it", () => {
  it.each([
    ["kestro", "kestro"],
    ["", null],
    [" ", " "],
  ])("%j is sent as %j", (apiKey, forHost) => {
    useSettingsStore.getState().setApiKey(apiKey);
    expect(settingsSelectors.apiKeyForHost(useSettingsStore.getState())).toBe(forHost);
  });
});

describe("the API key and local storage", () => {
  it("is never written there, whatever the key", () => {
    const { setApiKey, setEndpoint } = useSettingsStore.getState();
    setApiKey("sk-secret-1");
    setEndpoint("http://10.0.0.2:11434");
    setApiKey("sk-secret-2");

    expect(localStorage.getItem("app-config")).not.toBeNull();
    expect(localStorageText()).not.toContain("sk-secret");
    expect(useSettingsStore.getState().apiKey).toBe("sk-secret-2");
  });
});
