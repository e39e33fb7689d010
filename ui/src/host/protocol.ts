// Shapes of the JSON text exchanged with the host, and their encoding.
// Pure functions: nothing here touches the transport.
import { t } from "../i18n";

export type HostMessage =
  | { kind: "answer"; id: number; ok: true; value: unknown }
  | { kind: "answer"; id: number; ok: false; failure: string }
  | { kind: "event"; event: string; payload: unknown };

export type Decoded = { ok: true; message: HostMessage } | { ok: false; problem: string };

export const READY_MESSAGE = JSON.stringify({ kind: "ready" });

/** Throws (TypeError) when `args` cannot be written as JSON. */
export function encodeInvoke(id: number, cmd: string, args: Record<string, unknown>): string {
  return JSON.stringify({ kind: "invoke", id, cmd, args });
}

export function decodeHostMessage(text: unknown): Decoded {
  if (typeof text !== "string") {
    return problem(`not text but ${typeof text}`);
  }
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return problem("not valid JSON");
  }
  if (!isRecord(data)) {
    return problem("not a JSON object");
  }
  switch (data.kind) {
    case "answer": {
      const { id, ok } = data;
      if (!isMessageId(id)) {
        return problem(`answer with invalid id ${JSON.stringify(id)}`);
      }
      if (ok === true) {
        return { ok: true, message: { kind: "answer", id, ok: true, value: data.value } };
      }
      if (ok === false) {
        return { ok: true, message: { kind: "answer", id, ok: false, failure: failureText(data.failure) } };
      }
      return problem(`answer ${id} without a boolean "ok"`);
    }
    case "event": {
      const { event } = data;
      if (typeof event !== "string" || event === "") {
        return problem("event without a name");
      }
      return { ok: true, message: { kind: "event", event, payload: data.payload } };
    }
    default:
      return problem(`unknown kind ${JSON.stringify(data.kind)}`);
  }
}

function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure === undefined || failure === null) return t("errors.noReason");
  return JSON.stringify(failure);
}

function isMessageId(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value > 0;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function problem(text: string): Decoded {
  return { ok: false, problem: text };
}
