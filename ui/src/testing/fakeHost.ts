// A stand-in for the bridge the host injects as window.__vellumbird.
// It behaves like the real one: frozen, a single receiver, and messages pushed
// before a receiver is set are buffered and handed over when it is set.

import type { HostBridge } from "../host/transport";

export interface FakeHost {
  /** Everything the page posted, parsed, in order. */
  readonly posted: unknown[];
  /** Only the invoke messages the page posted. */
  invokes(): Array<{ kind: "invoke"; id: number; cmd: string; args: unknown }>;
  /** How many times the page set the receiver. */
  readonly receiverSets: number;
  /** Sends a host→page message: objects are written as JSON, strings go as they are. */
  push(message: unknown): void;
  /** Makes the next post throw. */
  failNextPost(error: Error): void;
}

export function installFakeHost(options: { automation?: boolean } = {}): FakeHost {
  const posted: unknown[] = [];
  const buffered: string[] = [];
  let receiver: ((message: string) => void) | null = null;
  let receiverSets = 0;
  let postFailure: Error | null = null;

  const bridge: HostBridge = Object.freeze({
    automation: options.automation ?? false,
    post(message: string) {
      if (postFailure) {
        const error = postFailure;
        postFailure = null;
        throw error;
      }
      if (typeof message !== "string") {
        throw new TypeError("the bridge only carries text");
      }
      posted.push(JSON.parse(message));
    },
    onMessage(handler: (message: string) => void) {
      receiverSets += 1;
      receiver = handler;
      for (const message of buffered.splice(0)) handler(message);
    },
  });
  installBridge(bridge);

  return {
    posted,
    invokes: () =>
      posted.filter(
        (m): m is { kind: "invoke"; id: number; cmd: string; args: unknown } =>
          (m as { kind?: unknown }).kind === "invoke",
      ),
    get receiverSets() {
      return receiverSets;
    },
    push(message) {
      const text = typeof message === "string" ? message : JSON.stringify(message);
      if (receiver) receiver(text);
      else buffered.push(text);
    },
    failNextPost(error) {
      postFailure = error;
    },
  };
}

/** Puts any value where the host's bridge would be (undefined removes it). */
export function installBridge(value: unknown): void {
  if (value === undefined) {
    Reflect.deleteProperty(window, "__vellumbird");
    return;
  }
  Object.defineProperty(window, "__vellumbird", { value, configurable: true, writable: false });
}
