import { describe, expect, it } from "vitest";
import { reduceThinkingFields, serviceKind, serviceName } from "./serviceKind";

describe("the service kind", () => {
  it.each<[string | null | undefined, string, string, string]>([
    ["library", "http://gpu-box:8080", "ollama", "Ollama"],
    ["llamacpp", "http://localhost:11434", "llamacpp", "llama.cpp"],
    ["vllm", "http://10.0.0.5:8000/v1", "vllm", "vLLM"],
    ["system", "https://api.openai.com/v1", "openai", "OpenAI"],
    [null, "https://api.openai.com/v1/", "openai", "OpenAI"],
    [null, "http://localhost:11434", "ollama", "Ollama"],
    ["someone", "http://127.0.0.1:1234/v1", "unknown", "127.0.0.1:1234"],
    [undefined, "https://models.example.org", "unknown", "models.example.org"],
    [undefined, "not an address", "unknown", "AI 服务"],
  ])("owned by %j at %s is %s, named %s", (ownedBy, endpoint, kind, name) => {
    const found = serviceKind(ownedBy, endpoint);
    expect(found).toBe(kind);
    expect(serviceName(found, endpoint)).toBe(name);
  });
});

describe("the fields that reduce thinking", () => {
  it.each([
    ["ollama", { reasoning_effort: "none" }],
    ["llamacpp", { chat_template_kwargs: { enable_thinking: false } }],
    ["vllm", { chat_template_kwargs: { enable_thinking: false } }],
    ["openai", null],
    ["unknown", null],
  ] as const)("for %s", (kind, fields) => {
    expect(reduceThinkingFields(kind)).toEqual(fields);
  });
});
