// The front end's only door to the host: commands (invoke) and events (listen).

import { decodeHostMessage, encodeInvoke, type HostMessage } from "./protocol";
import { connect, type Transport } from "./transport";
import { t } from "../i18n";

export interface HostEvent<T> {
  event: string;
  payload: T;
}

interface Pending {
  resolve(value: unknown): void;
  reject(failure: string): void;
}

interface Subscription {
  handler(event: HostEvent<unknown>): void;
  active: boolean;
}

const pending = new Map<number, Pending>();
// Arrays are replaced, never mutated, so a dispatch in progress keeps its snapshot.
const subscriptions = new Map<string, readonly Subscription[]>();
let lastId = 0;

function link(): Transport {
  return connect(route);
}

/**
 * Attaches to the host now (it is otherwise done on first use) so the host
 * learns early that the page is ready. Returns whether a host is present.
 */
export function attachHost(): boolean {
  return link().available;
}

/**
 * Under a WebDriver session only, lets the session's scripts call the host
 * the way the front end does (window.vellumbirdHost). A normal start never
 * exposes it.
 */
export function exposeForAutomation(): void {
  if (!link().automation) return;
  Object.defineProperty(window, "vellumbirdHost", {
    value: Object.freeze({ invoke, listen }),
    configurable: true,
  });
}

/**
 * Runs a host command. Resolves with the host's answer value; rejects with
 * the bare failure text (a string).
 */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const transport = link();
  if (!transport.available) {
    return Promise.reject(t("errors.hostUnavailable"));
  }
  if (typeof command !== "string" || command === "") {
    return Promise.reject(t("errors.badCommand"));
  }
  const id = ++lastId;
  let text: string;
  try {
    text = encodeInvoke(id, command, args);
  } catch (error) {
    return Promise.reject(t("errors.notSerializable", { error: describe(error) }));
  }
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    try {
      transport.send(text);
    } catch (error) {
      pending.delete(id);
      reject(describe(error));
    }
  });
}

/**
 * Subscribes to a host event. The returned promise resolves, with an
 * idempotent unlisten function, once the subscription is in force.
 */
export function listen<T = unknown>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => void> {
  const subscription: Subscription = {
    handler: handler as (event: HostEvent<unknown>) => void,
    active: true,
  };
  subscriptions.set(event, [...(subscriptions.get(event) ?? []), subscription]);
  // Subscribe before attaching, so events the bridge buffered reach this handler.
  link();

  const unlisten = () => {
    if (!subscription.active) return;
    subscription.active = false;
    const rest = (subscriptions.get(event) ?? []).filter((s) => s !== subscription);
    if (rest.length > 0) {
      subscriptions.set(event, rest);
    } else {
      subscriptions.delete(event);
    }
  };
  return Promise.resolve(unlisten);
}

function route(text: string): void {
  const decoded = decodeHostMessage(text);
  if (!decoded.ok) {
    console.warn(`[host] ignored a host message: ${decoded.problem}`);
    return;
  }
  const message = decoded.message;
  if (message.kind === "answer") {
    settle(message);
  } else {
    deliver(message.event, message.payload);
  }
}

function settle(answer: Extract<HostMessage, { kind: "answer" }>): void {
  const waiting = pending.get(answer.id);
  if (!waiting) {
    console.warn(`[host] ignored an answer for unknown id ${answer.id}`);
    return;
  }
  pending.delete(answer.id);
  if (answer.ok) {
    waiting.resolve(answer.value);
  } else {
    waiting.reject(answer.failure);
  }
}

function deliver(event: string, payload: unknown): void {
  for (const subscription of subscriptions.get(event) ?? []) {
    if (!subscription.active) continue;
    try {
      subscription.handler({ event, payload });
    } catch (error) {
      console.error(`[host] a listener of "${event}" failed`, error);
    }
  }
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
