// The persisted-store convention, rule by rule, for each of the four stores,
// checked against the exact text in local storage.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { createGlossaryStore } from "./glossaries/store";
import { createModelStore } from "./models/store";
import { createSettingsStore } from "./settings/store";
import { createTemplateStore } from "./templates/store";

vi.mock("../host", () => ({ invoke: vi.fn(() => new Promise(() => {})) }));

interface AnyStore {
  getState(): object;
  getInitialState(): object;
}

interface StoreCase {
  name: string;
  create(): AnyStore;
  /** A change that sets one field to a value other than its default. */
  change(store: AnyStore): void;
  /** The stored text after `change` from the defaults. */
  changedText: string;
  /** A stored value with one field set and another missing, plus a member the store does not define. */
  partialText: string;
  /** What `partialText` loads as, where it differs from the defaults. */
  partialLoads: Record<string, unknown>;
  /** Stored members of another JSON kind than their defaults. */
  wrongKindText: string;
}

const stores: StoreCase[] = [
  {
    name: "app-config",
    create: createSettingsStore,
    change: (store) =>
      (store as ReturnType<typeof createSettingsStore>).getState().setEndpoint("http://10.0.0.2:11434"),
    changedText:
      '{"state":{"ollamaEndpoint":"http://10.0.0.2:11434","themeMode":"system","lightTheme":"emerald","darkTheme":"dim","customPrompt":"","temperature":0.7,"top_p":0.9,"history":[],"onBlockError":"stop","globalShortcut":"Alt+S","shortcutNoticeSeen":"","closeAction":"ask","trayMissingNoticeSeen":false,"keepHistory":true,"checkForUpdates":true,"interfaceLanguage":"zh-CN"},"version":0}',
    partialText: '{"state":{"ollamaEndpoint":"http://gpu-box:8080","extra":{"a":1}},"version":0}',
    partialLoads: { ollamaEndpoint: "http://gpu-box:8080", history: [], extra: { a: 1 } },
    wrongKindText: '{"state":{"history":{"0":"x"},"temperature":"hot","ollamaEndpoint":null},"version":0}',
  },
  {
    name: "model-storage",
    create: () => createModelStore(),
    change: (store) => (store as ReturnType<typeof createModelStore>).getState().setModel("qwen3:8b"),
    changedText: '{"state":{"modelConfigs":{},"detectedModels":[],"currentModelId":"qwen3:8b"},"version":0}',
    partialText: '{"state":{"currentModelId":"gemma3:4b","extra":true},"version":0}',
    partialLoads: { currentModelId: "gemma3:4b", detectedModels: [], extra: true },
    wrongKindText: '{"state":{"detectedModels":{"id":"x"},"modelConfigs":[1],"currentModelId":3},"version":0}',
  },
  {
    name: "prompt-templates",
    create: createTemplateStore,
    change: (store) => (store as ReturnType<typeof createTemplateStore>).getState().setManualTemplateId("Gemma"),
    changedText: '{"state":{"templates":[],"manualTemplateId":"Gemma"},"version":0}',
    partialText: '{"state":{"manualTemplateId":"Gemma","extra":"x"},"version":0}',
    partialLoads: { manualTemplateId: "Gemma", extra: "x" },
    wrongKindText: '{"state":{"templates":"HY-MT","manualTemplateId":5},"version":0}',
  },
  {
    name: "glossary-storage",
    create: createGlossaryStore,
    change: (store) => (store as ReturnType<typeof createGlossaryStore>).getState().setActiveGlossary("1700000000000"),
    changedText: '{"state":{"glossaries":[],"activeGlossaryId":"1700000000000"},"version":0}',
    partialText: '{"state":{"activeGlossaryId":"7","extra":[1]},"version":0}',
    partialLoads: { activeGlossaryId: "7", glossaries: [], extra: [1] },
    wrongKindText: '{"state":{"glossaries":{},"activeGlossaryId":false},"version":0}',
  },
];

/** The store's data members as JSON (operations drop out). */
const dataOf = (value: object) => JSON.parse(JSON.stringify(value)) as Record<string, unknown>;

let warn: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  error = vi.spyOn(console, "error").mockImplementation(() => {});
});

describe.each(stores)("$name", (c) => {
  it("writes nothing at a first start, then the whole selection as compact JSON under its own key at the first change", () => {
    const store = c.create();
    expect(localStorage.length).toBe(0);

    c.change(store);

    expect(localStorage.length).toBe(1);
    expect(localStorage.getItem(c.name)).toBe(c.changedText);
  });

  it("writes again when a change leaves the state as it was", () => {
    const store = c.create();
    c.change(store);
    localStorage.setItem(c.name, "left by someone else");

    c.change(store);

    expect(localStorage.getItem(c.name)).toBe(c.changedText);
  });

  it("loads the defaults overlaid with the stored members, unknown ones too, and writes nothing back", () => {
    localStorage.setItem(c.name, c.partialText);

    const store = c.create();

    expect(dataOf(store.getState())).toEqual({ ...dataOf(store.getInitialState()), ...c.partialLoads });
    expect(localStorage.getItem(c.name)).toBe(c.partialText);
  });

  it.each([1, -1, 0.5])("ignores a stored value of version %s with an error line naming the store", (version) => {
    const stored = c.partialText.replace('"version":0', `"version":${version}`);
    localStorage.setItem(c.name, stored);

    const store = c.create();

    expect(dataOf(store.getState())).toEqual(dataOf(store.getInitialState()));
    expect(error).toHaveBeenCalledTimes(1);
    expect(String(error.mock.calls[0]?.[0])).toContain(c.name);
    expect(localStorage.getItem(c.name)).toBe(stored);
  });

  it.each([
    ["unparsable text", '{"state":'],
    ["empty text", ""],
    ["JSON null", "null"],
    ["a JSON list", "[1,2]"],
    ["a JSON number", "5"],
    ["a state that is not an object", '{"state":"x","version":0}'],
    ["no state", '{"version":0}'],
  ])("starts with the defaults from %s", (_, stored) => {
    localStorage.setItem(c.name, stored);

    const store = c.create();

    expect(dataOf(store.getState())).toEqual(dataOf(store.getInitialState()));
    expect(error).not.toHaveBeenCalled();
  });

  it("works in memory only, with a warning, when local storage cannot be opened", () => {
    const opening = vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const store = c.create();
    c.change(store);
    const inMemory = dataOf(store.getState());
    opening.mockRestore();

    expect(inMemory).not.toEqual(dataOf(store.getInitialState()));
    expect(warn).toHaveBeenCalledTimes(1);
    expect(localStorage.length).toBe(0);
  });

  it("keeps a change whose write is refused in memory, logs it, and stores it with the next write", () => {
    const store = c.create();
    const refusing = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });

    expect(() => c.change(store)).not.toThrow();
    const inMemory = dataOf(store.getState());
    refusing.mockRestore();

    expect(inMemory).not.toEqual(dataOf(store.getInitialState()));
    expect(error).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(c.name)).toBeNull();

    c.change(store);
    expect(localStorage.getItem(c.name)).toBe(c.changedText);
  });

  it("passes over stored members of another kind than their defaults, and works on", () => {
    localStorage.setItem(c.name, c.wrongKindText);

    const store = c.create();

    expect(dataOf(store.getState())).toEqual(dataOf(store.getInitialState()));
    c.change(store);
    expect(localStorage.getItem(c.name)).toBe(c.changedText);
  });
});
