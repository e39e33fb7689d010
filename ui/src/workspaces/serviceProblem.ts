// The host's failure texts put in the user's words: what happened, and the
// step that mends it. The host keeps its own texts (they are logged and
// tested as they are); only these sentences are shown. Pure.

export interface ServiceProblem {
  /** What is wrong, in one sentence. */
  readonly what: string;
  /** What the user does about it. */
  readonly step: string;
}

const NOT_ANSWERING_STEP = "请先启动本地的 AI 服务（例如 Ollama），或在模型设置里改成正确的地址。";
const ADDRESS_STEP = "请在模型设置里改正地址，例如 http://localhost:11434。";
const KEY_STEP = "请在模型设置里填写正确的 API Key。";

/** The endpoint as the user typed it, or a word for an empty one. */
function shownAddress(endpoint: string): string {
  const trimmed = endpoint.trim();
  return trimmed === "" ? "（空地址）" : trimmed;
}

function httpStatus(error: string): number | null {
  const match = /HTTP (\d{3})/u.exec(error);
  return match ? Number(match[1]) : null;
}

/** Why the model list could not be had, from the model registry's error text. */
export function modelListProblem(error: string, endpoint: string): ServiceProblem {
  const address = shownAddress(endpoint);
  if (error.includes("builder error")) {
    return { what: `地址 ${address} 不是有效的网址。`, step: ADDRESS_STEP };
  }
  if (error.startsWith("无法连接 AI 服务")) {
    return { what: `${address} 上的 AI 服务没有应答（连接不上）。`, step: NOT_ANSWERING_STEP };
  }
  const status = httpStatus(error);
  if (status === 401 || status === 403) {
    return { what: `${address} 上的 AI 服务拒绝了请求（未授权）。`, step: KEY_STEP };
  }
  if (status === 404) {
    return {
      what: `在 ${address} 找不到模型列表（地址不对）。`,
      step: "请在模型设置里检查地址：填写服务的基础地址，末尾带不带 /v1 都可以。",
    };
  }
  if (status !== null) {
    return { what: `${address} 上的 AI 服务出错了（HTTP ${status}）。`, step: "请稍后再试，或查看 AI 服务的日志。" };
  }
  if (error.startsWith("解析模型列表失败")) {
    return {
      what: `${address} 的答复不是模型列表。`,
      step: "请确认这个地址上运行的是兼容 OpenAI 接口的 AI 服务。",
    };
  }
  return { what: `无法从 ${address} 取得模型列表。`, step: NOT_ANSWERING_STEP };
}

/** No model to translate with: why, from the registry's state. */
export function noModelProblem(error: string | null, endpoint: string, modelCount: number): ServiceProblem {
  if (error !== null) return modelListProblem(error, endpoint);
  if (modelCount === 0) {
    return {
      what: `${shownAddress(endpoint)} 上的 AI 服务还没有可用的模型。`,
      step: "请先在 AI 服务里下载或载入一个模型，然后在模型设置里刷新模型列表。",
    };
  }
  return { what: "还没有选择模型。", step: "请在“配置”里选择一个模型，或在模型设置里把隐藏的模型设为可见。" };
}

/**
 * A completion's failure text for the user: the service's own message where
 * it sent one ("API Error: ..."), words for a connection that failed, and
 * never a text of the host's argument checks.
 */
export function completionFailureText(error: string, endpoint: string): string {
  const address = shownAddress(endpoint);
  if (error.startsWith("error sending request")) {
    return `${address} 上的 AI 服务没有应答（连接不上）。${NOT_ANSWERING_STEP}`;
  }
  if (error.startsWith("builder error")) return `地址 ${address} 不是有效的网址。${ADDRESS_STEP}`;
  if (error.startsWith("invalid args")) return "请求没有发出：还没有选择模型。请在“配置”里选择一个模型。";
  const status = httpStatus(error);
  if (status === 401 || status === 403) return `${error}。${KEY_STEP}`;
  return error;
}
