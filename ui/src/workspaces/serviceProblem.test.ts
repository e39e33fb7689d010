import { describe, expect, it } from "vitest";
import { completionFailureText, modelListProblem, noModelProblem } from "./serviceProblem";

const endpoint = "http://localhost:11434";

describe("a model list failure in words", () => {
  it.each([
    [
      "无法连接 AI 服务: error sending request for url (http://localhost:11434/v1/models)",
      "http://localhost:11434 上的 AI 服务没有应答（连接不上）。",
      "启动本地的 AI 服务",
    ],
    ["无法连接 AI 服务: builder error", "地址 http://localhost:11434 不是有效的网址。", "改正地址"],
    ["获取模型失败: HTTP 401 Unauthorized", "http://localhost:11434 上的 AI 服务拒绝了请求（未授权）。", "API Key"],
    ["获取模型失败: HTTP 404 Not Found", "在 http://localhost:11434 找不到模型列表（地址不对）。", "/v1"],
    ["获取模型失败: HTTP 502 Bad Gateway", "http://localhost:11434 上的 AI 服务出错了（HTTP 502）。", "稍后再试"],
    ["解析模型列表失败: error decoding response body", "http://localhost:11434 的答复不是模型列表。", "兼容 OpenAI"],
    ["连接失败，请检查地址或 Key", "无法从 http://localhost:11434 取得模型列表。", "启动本地的 AI 服务"],
  ])("%s", (error, what, step) => {
    const problem = modelListProblem(error, endpoint);
    expect(problem.what).toBe(what);
    expect(problem.step).toContain(step);
    expect(problem.what + problem.step).not.toMatch(/error|url|HTTP \d{3} [A-Z]/u);
  });
});

describe("no model", () => {
  it("says the service has no model when it answered an empty list", () => {
    expect(noModelProblem(null, endpoint, 0).what).toBe("http://localhost:11434 上的 AI 服务还没有可用的模型。");
  });
  it("asks for a choice when models exist", () => {
    expect(noModelProblem(null, endpoint, 2).what).toBe("还没有选择模型。");
  });
});

describe("a completion failure in words", () => {
  it.each([
    ["error sending request for url (http://localhost:11434/v1/chat/completions)", "没有应答（连接不上）"],
    ["builder error", "不是有效的网址"],
    ["invalid args payload for command stream_ai_completion: invalid type: null, expected a string", "还没有选择模型"],
  ])("%s", (error, words) => {
    const text = completionFailureText(error, endpoint);
    expect(text).toContain(words);
    expect(text).not.toMatch(/invalid|error|url/u);
  });
  it("keeps the service's own message", () => {
    expect(completionFailureText("API Error: model 'x' not found", endpoint)).toBe("API Error: model 'x' not found");
  });
});
