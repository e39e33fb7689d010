// Which kind of AI service answers at the configured address, as far as the
// model list tells it (`owned_by`) or the address does, and what follows from
// it: the name shown to the user and the request fields that ask a model to
// think less. Pure.
//
// The fields, per kind, are the ones each server documents for its
// OpenAI-compatible chat endpoint:
// - Ollama reads `reasoning_effort` there, and "none" turns thinking off; its
//   `think` switch belongs to its own /api/chat and is not read on /v1.
// - llama.cpp's server and vLLM pass `chat_template_kwargs` to the model's
//   chat template; `enable_thinking: false` is the switch the thinking
//   templates (Qwen3 and others) read.
// - Other services (OpenAI's included, which refuses `reasoning_effort` for
//   models that do not reason) get nothing: an unknown field may be refused.

import type { ThinkingFields } from "../../host/commands";
import { t } from "../../i18n";

export type ServiceKind = "ollama" | "llamacpp" | "vllm" | "openai" | "unknown";

const OLLAMA_PORT = "11434";

function addressParts(endpoint: string): { host: string; port: string } | null {
  try {
    const url = new URL(endpoint.trim());
    return { host: url.hostname.toLowerCase(), port: url.port };
  } catch {
    return null;
  }
}

/** The kind of service: from `owned_by` where it tells, else from the address. */
export function serviceKind(ownedBy: string | null | undefined, endpoint: string): ServiceKind {
  const owner = (ownedBy ?? "").toLowerCase();
  if (owner === "llamacpp") return "llamacpp";
  if (owner === "vllm") return "vllm";
  if (owner === "library" || owner === "ollama") return "ollama";
  if (owner === "openai" || owner === "system" || owner.startsWith("openai-")) return "openai";
  const address = addressParts(endpoint);
  if (address?.host === "api.openai.com") return "openai";
  if (address?.port === OLLAMA_PORT) return "ollama";
  return "unknown";
}

const NAMES: Readonly<Record<Exclude<ServiceKind, "unknown">, string>> = {
  ollama: "Ollama",
  llamacpp: "llama.cpp",
  vllm: "vLLM",
  openai: "OpenAI",
};

/** The service's name for the user: its kind, or for an unknown one its address's host and port. */
export function serviceName(kind: ServiceKind, endpoint: string): string {
  if (kind !== "unknown") return NAMES[kind];
  const address = addressParts(endpoint);
  if (address === null) return t("settings.models.anyService");
  return address.port === "" ? address.host : `${address.host}:${address.port}`;
}

/** The fields that ask a model of this service to think less; null where none is known to be accepted. */
export function reduceThinkingFields(kind: ServiceKind): ThinkingFields | null {
  switch (kind) {
    case "ollama":
      return { reasoning_effort: "none" };
    case "llamacpp":
    case "vllm":
      return { chat_template_kwargs: { enable_thinking: false } };
    default:
      return null;
  }
}

/** What "reduce thinking" does for this service, in the user's words. */
export function reduceThinkingEffect(kind: ServiceKind, endpoint: string): string {
  const name = serviceName(kind, endpoint);
  switch (kind) {
    case "ollama":
      return t("settings.models.effectReasoningEffort", { name });
    case "llamacpp":
    case "vllm":
      return t("settings.models.effectChatTemplate", { name });
    default:
      return t("settings.models.effectUnknown", { name });
  }
}
