import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, expect, it, vi } from "vitest";
import { useModelStore, useSettingsStore } from "../../state";
import { deferred, settle } from "../../testing/promises";
import { scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { ModelSettingsPage } from "./ModelSettingsPage";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
beforeEach(() => {
  host = scriptHost({ write_api_key: () => null });
  vi.spyOn(console, "error").mockImplementation(() => {});
  render(<ModelSettingsPage />);
});

const refresh = () => screen.getByRole("button", { name: "刷新模型列表" }) as HTMLButtonElement;
const row = (id: string) => document.querySelector(`[data-model="${id}"]`) as HTMLElement;

it("edits the endpoint and key in the settings store; the key field hides its characters", () => {
  const [endpoint, key] = [screen.getByLabelText("API Endpoint 地址"), screen.getByLabelText("API Key (可选)")];
  expect(key.getAttribute("type")).toBe("password");
  expect(endpoint.getAttribute("placeholder")).toMatch(/^http:\/\/localhost:11434 \|\| https:\/\/.+\/v1$/);
  expect(key.getAttribute("placeholder")).toMatch(/^kestro \|\| sk-/);
  fireEvent.change(endpoint, { target: { value: "http://10.0.0.2:8000" } });
  fireEvent.change(key, { target: { value: "" } });
  expect(useSettingsStore.getState()).toMatchObject({ ollamaEndpoint: "http://10.0.0.2:8000", apiKey: "" });
  expect(host.argsOf("get_ai_models")).toEqual([]);
});

it("refreshes with a spinner and the button disabled, then lists every model with its marks", async () => {
  const answer = deferred<unknown>();
  host.answer({ get_ai_models: () => answer.promise });
  expect(screen.getByText("暂无模型信息，请配置 Endpoint/Key 并刷新")).toBeTruthy();
  fireEvent.click(refresh());
  expect(refresh().disabled).toBe(true);
  expect(refresh().querySelector(".loading")).not.toBeNull();

  await act(async () => {
    answer.resolve([
      { id: "qwen3:8b", object: "model" },
      { id: "Llava:13B", object: "model" },
      { id: "gemma3", object: "model" },
    ]);
    await settle();
  });
  expect(refresh().disabled).toBe(false);
  expect(screen.getByText("已发现模型列表 (3)")).toBeTruthy();
  expect((within(row("Llava:13B")).getByRole("checkbox", { name: "Vision 模型" }) as HTMLInputElement).checked).toBe(
    true,
  );

  fireEvent.click(within(row("gemma3")).getByRole("button", { name: "可见" }));
  expect(within(row("gemma3")).getByRole("button", { name: "已隐藏" })).toBeTruthy();
  fireEvent.click(within(row("Llava:13B")).getByRole("checkbox", { name: "Vision 模型" }));
  expect(useModelStore.getState().modelConfigs).toMatchObject({
    gemma3: { isHidden: true },
    "Llava:13B": { isVision: false },
  });
  expect(screen.getByText("已发现模型列表 (3)")).toBeTruthy();
  expect(
    useModelStore
      .getState()
      .getVisibleModels()
      .map((m) => m.id),
  ).toEqual(["qwen3:8b", "Llava:13B"]);
});

it("shows the failure in words under the button, with the step to take, and keeps the rows", async () => {
  act(() => useModelStore.setState({ detectedModels: [{ id: "kept", object: "model" }] }));
  host.answer({
    get_ai_models: () =>
      Promise.reject("无法连接 AI 服务: error sending request for url (http://localhost:11434/v1/models)"),
  });
  fireEvent.click(refresh());
  await act(settle);
  expect(screen.getByText("http://localhost:11434 上的 AI 服务没有应答（连接不上）。")).toBeTruthy();
  expect(screen.getByText(/^请先启动本地的 AI 服务/u)).toBeTruthy();
  expect(document.body.textContent).not.toContain("error sending request");
  expect(row("kept")).not.toBeNull();
});

it("says which form of address the field takes", () => {
  const endpoint = screen.getByLabelText("API Endpoint 地址");
  const hint = document.getElementById(endpoint.getAttribute("aria-describedby") ?? "");
  expect(hint?.textContent).toContain("末尾带不带 /v1 都可以");
});

it.each([
  ["library", "http://localhost:11434", 'reasoning_effort: "none"'],
  ["llamacpp", "http://127.0.0.1:8080", "enable_thinking"],
  ["someone", "http://127.0.0.1:1234", "什么也不发送"],
])(
  "offers reduce thinking per model, on by default, saying what it does for a service owned by %s",
  (owner, endpoint, effect) => {
    act(() => {
      useSettingsStore.setState({ ollamaEndpoint: endpoint });
      useModelStore.setState({
        detectedModels: [{ id: "qwen3:8b", object: "model", owned_by: owner }],
        currentModelId: "qwen3:8b",
      });
    });
    expect(document.querySelector("[data-thinking-effect]")?.textContent).toContain(effect);
    const toggle = within(row("qwen3:8b")).getByRole("checkbox", { name: "减少思考" }) as HTMLInputElement;
    expect(toggle.checked).toBe(true);
    fireEvent.click(toggle);
    expect(toggle.checked).toBe(false);
    expect(useModelStore.getState().modelConfigs["qwen3:8b"]).toMatchObject({ keepThinking: true });
  },
);

it("sets the parallel requests of the service at the address shown, 1 by default, and says what they change", () => {
  fireEvent.change(screen.getByLabelText("API Endpoint 地址"), { target: { value: "http://gpu-box:8000" } });
  const parallel = screen.getByLabelText("并行请求数") as HTMLSelectElement;
  expect(parallel.value).toBe("1");
  expect(screen.getByText(/大于 1 时附带上一段的原文/)).toBeTruthy();

  fireEvent.change(parallel, { target: { value: "4" } });
  expect(parallel.value).toBe("4");
  expect(useModelStore.getState().serviceConfigs).toMatchObject({ "http://gpu-box:8000": { parallelRequests: 4 } });

  // Another address is another service, with its own setting.
  fireEvent.change(screen.getByLabelText("API Endpoint 地址"), { target: { value: "http://localhost:11434" } });
  expect(parallel.value).toBe("1");
});
