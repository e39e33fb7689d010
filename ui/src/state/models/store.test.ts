import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../testing/promises";
import { scriptHost } from "../../testing/scriptedHost";
import { useSettingsStore } from "../settings/store";
import type { OpenAiModel } from "./initialState";
import { modelSelectors, parallelRequests } from "./selectors";
import { createModelStore, useModelStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const models = (...ids: string[]): OpenAiModel[] => ids.map((id) => ({ id, object: "model" }));

/** The host answers the model list with `offered`. */
function serviceOffers(...ids: string[]) {
  return scriptHost({ get_ai_models: () => models(...ids), write_api_key: () => null });
}

let error: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  error = vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("fetchModels asks the host", () => {
  it.each([
    ["the key", "sk-1", "sk-1"],
    ["null for the empty key", "", null],
  ])("with the endpoint and %s", async (_, apiKey, sent) => {
    const host = serviceOffers();
    useSettingsStore.getState().setEndpoint("http://gpu-box:8080");
    useSettingsStore.getState().setApiKey(apiKey);

    await useModelStore.getState().fetchModels();

    expect(host.callsOf("get_ai_models")).toEqual([
      { command: "get_ai_models", args: { endpoint: "http://gpu-box:8080", apiKey: sent } },
    ]);
  });

  it("is loading while it waits, clears an earlier error at once, and stores the list when answered", async () => {
    const answer = deferred<OpenAiModel[]>();
    scriptHost({ get_ai_models: () => answer.promise });
    useModelStore.setState({ error: "earlier failure" });

    const refresh = useModelStore.getState().fetchModels();
    expect(useModelStore.getState()).toMatchObject({ isLoading: true, error: null });

    answer.resolve(models("hy-mt1.5-7b", "llava:13b"));
    await refresh;
    expect(useModelStore.getState()).toMatchObject({ isLoading: false, error: null, currentModelId: "hy-mt1.5-7b" });
    expect(localStorage.getItem("model-storage")).toBe(
      '{"state":{"modelConfigs":{"hy-mt1.5-7b":{"isVision":false,"isHidden":false},"llava:13b":{"isVision":true,"isHidden":false}},"detectedModels":[{"id":"hy-mt1.5-7b","object":"model"},{"id":"llava:13b","object":"model"}],"currentModelId":"hy-mt1.5-7b"},"version":0}',
    );
  });
});

describe("a failed refresh", () => {
  it.each<[string, () => unknown, string]>([
    [
      "the host's text",
      () => Promise.reject("无法连接 AI 服务: Connection refused"),
      "无法连接 AI 服务: Connection refused",
    ],
    [
      "the fixed text when the failure is no text",
      () => Promise.reject(new Error("boom")),
      "连接失败，请检查地址或 Key",
    ],
    ["the fixed text when the answer is no list", () => ({ data: [] }), "连接失败，请检查地址或 Key"],
  ])("at a first start keeps the empty list and no current model, with %s as error", async (_, answer, shown) => {
    scriptHost({ get_ai_models: answer });
    await useModelStore.getState().fetchModels();

    expect(useModelStore.getState()).toMatchObject({
      detectedModels: [],
      currentModelId: null,
      isLoading: false,
      error: shown,
    });
    expect(error).toHaveBeenCalledTimes(1);
  });

  it("keeps the last good list, the marks and the current model", async () => {
    serviceOffers("a", "b");
    const store = useModelStore.getState();
    await store.fetchModels();
    store.setModel("b");
    store.toggleVision("a");
    const before = localStorage.getItem("model-storage");

    scriptHost({ get_ai_models: () => Promise.reject("HTTP 500") });
    await store.fetchModels();

    expect(localStorage.getItem("model-storage")).toBe(before);
    expect(useModelStore.getState().error).toBe("HTTP 500");
  });
});

describe("the user's marks", () => {
  it("survive refreshes, also while the model is gone from the service", async () => {
    const { fetchModels, toggleVision, toggleVisibility } = useModelStore.getState();
    serviceOffers("llava:13b", "qwen3:8b");
    await fetchModels();
    toggleVision("llava:13b");
    toggleVisibility("llava:13b");

    serviceOffers("qwen3:8b");
    await fetchModels();
    serviceOffers("llava:13b", "qwen3:8b");
    await fetchModels();

    expect(useModelStore.getState().modelConfigs["llava:13b"]).toEqual({ isVision: false, isHidden: true });
  });

  it("a toggle keeps the other mark, and one on an unknown model creates an entry with that mark alone", () => {
    const { toggleVision, toggleVisibility } = useModelStore.getState();
    toggleVisibility("new:1b");
    toggleVision("new:1b");
    toggleVision("other:2b");
    expect(localStorage.getItem("model-storage")).toContain(
      '"modelConfigs":{"new:1b":{"isHidden":true,"isVision":true},"other:2b":{"isVision":true}}',
    );
  });
});

describe("the current model", () => {
  it("stays when hidden until the next refresh replaces it by the first visible model", async () => {
    serviceOffers("a", "b", "c");
    const { fetchModels, setModel, toggleVisibility } = useModelStore.getState();
    await fetchModels();
    setModel("b");

    toggleVisibility("b");
    expect(useModelStore.getState().currentModelId).toBe("b");

    await fetchModels();
    expect(useModelStore.getState().currentModelId).toBe("a");
  });

  it("becomes null after a refresh when every model is hidden", async () => {
    serviceOffers("a", "b");
    const { fetchModels, toggleVisibility } = useModelStore.getState();
    await fetchModels();
    toggleVisibility("a");
    toggleVisibility("b");

    await fetchModels();
    expect(useModelStore.getState().currentModelId).toBeNull();
  });

  it("is the one chosen while the host was answering", async () => {
    const answer = deferred<OpenAiModel[]>();
    scriptHost({ get_ai_models: () => answer.promise });
    const refresh = useModelStore.getState().fetchModels();

    useModelStore.getState().setModel("c");
    answer.resolve(models("a", "b", "c"));
    await refresh;

    expect(useModelStore.getState().currentModelId).toBe("c");
  });
});

describe("the model lists", () => {
  it("list every detected model, and the visible ones, in the host's order", async () => {
    serviceOffers("z", "a", "m");
    await useModelStore.getState().fetchModels();
    useModelStore.getState().toggleVisibility("a");

    const { getManagedModels, getVisibleModels } = useModelStore.getState();
    expect(getManagedModels().map((m) => [m.name, m.config.isHidden])).toEqual([
      ["z", false],
      ["a", true],
      ["m", false],
    ]);
    expect(getVisibleModels().map((m) => m.id)).toEqual(["z", "m"]);
  });

  it("are the same arrays between reads while nothing they show changed", async () => {
    serviceOffers("a", "b");
    await useModelStore.getState().fetchModels();

    const first = modelSelectors.visibleModels(useModelStore.getState());
    useModelStore.getState().setModel("b");
    expect(modelSelectors.visibleModels(useModelStore.getState())).toBe(first);

    useModelStore.getState().toggleVisibility("b");
    expect(modelSelectors.visibleModels(useModelStore.getState())).not.toBe(first);
  });
});

describe("model-storage after a restart", () => {
  it("has the list, marks and current model back, and starts neither loading nor failed", async () => {
    serviceOffers("a", "llava:7b");
    await useModelStore.getState().fetchModels();
    useModelStore.getState().setModel("llava:7b");
    localStorage.setItem(
      "model-storage",
      localStorage
        .getItem("model-storage")
        ?.replace('"currentModelId"', '"isLoading":true,"error":"old","currentModelId"') ?? "",
    );

    const restarted = createModelStore().getState();

    expect(restarted).toMatchObject({
      detectedModels: models("a", "llava:7b"),
      modelConfigs: { "llava:7b": { isVision: true, isHidden: false } },
      currentModelId: "llava:7b",
      isLoading: false,
      error: null,
    });
  });
});

describe("the parallel requests of a service", () => {
  const parallelOf = (state: ReturnType<typeof useModelStore.getState>, endpoint: string) =>
    parallelRequests(state, endpoint);

  it("read as 1 from what was stored before the setting existed, and are stored only once set", () => {
    localStorage.setItem(
      "model-storage",
      '{"state":{"modelConfigs":{},"detectedModels":[],"currentModelId":"qwen3:8b"},"version":0}',
    );
    const store = createModelStore();
    expect(parallelOf(store.getState(), "http://localhost:11434")).toBe(1);
    store.getState().setModel("gemma3");
    expect(localStorage.getItem("model-storage")).toBe(
      '{"state":{"modelConfigs":{},"detectedModels":[],"currentModelId":"gemma3"},"version":0}',
    );

    store.getState().setParallelRequests("http://gpu-box:8000/", 4);
    expect(JSON.parse(localStorage.getItem("model-storage") ?? "").state.serviceConfigs).toEqual({
      "http://gpu-box:8000": { parallelRequests: 4 },
    });
    const restarted = createModelStore().getState();
    // Kept by the service's address: another service keeps its own (the default).
    expect(parallelOf(restarted, " http://gpu-box:8000")).toBe(4);
    expect(parallelOf(restarted, "http://localhost:11434")).toBe(1);
  });

  it.each<[string, number, number]>([
    ["below the range", 0, 1],
    ["above it", 12, 8],
    ["a fraction", 2.6, 3],
    ["not a number", Number.NaN, 1],
  ])("are held to 1-8 when set %s", (_, set, read) => {
    useModelStore.getState().setParallelRequests("http://a:1", set);
    expect(parallelOf(useModelStore.getState(), "http://a:1")).toBe(read);
  });

  it.each<[string, unknown]>([
    ["a text", "4"],
    ["out of range", 20],
    ["a fraction", 1.5],
    ["damaged", null],
  ])("read as 1 when the stored value is %s", (_, stored) => {
    expect(
      parallelRequests({ serviceConfigs: { "http://a:1": { parallelRequests: stored as number } } }, "http://a:1"),
    ).toBe(1);
  });
});
