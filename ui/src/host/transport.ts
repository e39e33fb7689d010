// The only module that reads window.__vellumbird, the object the host injects
// into the top frame before any page script runs.

import { t } from "../i18n";
import { READY_MESSAGE } from "./protocol";

export interface HostBridge {
  /** True when a WebDriver session drives the page. */
  readonly automation?: boolean;
  /** Sends JSON text to the host. */
  post(message: string): void;
  /** Sets THE single receiver of host messages; earlier ones are buffered and delivered to it. */
  onMessage(handler: (message: string) => void): void;
}

declare global {
  interface Window {
    readonly __vellumbird?: HostBridge;
  }
}

export interface Transport {
  /** False when the page runs outside the app (no injected bridge). */
  readonly available: boolean;
  /** True when the host says a WebDriver session drives the page. */
  readonly automation: boolean;
  /** Sends JSON text to the host; throws when not available. */
  send(message: string): void;
}

let transport: Transport | undefined;

/**
 * Attaches to the host on the first call: sets the bridge's receiver to
 * `receive` and tells the host the page is ready. Later calls return the same
 * transport and ignore their argument, because the bridge has a single receiver.
 */
export function connect(receive: (message: string) => void): Transport {
  if (transport) return transport;

  const bridge = findBridge();
  if (!bridge) {
    transport = {
      available: false,
      automation: false,
      send() {
        throw new Error(t("errors.hostUnavailable"));
      },
    };
    return transport;
  }

  transport = {
    available: true,
    automation: bridge.automation === true,
    send(message) {
      bridge.post(message);
    },
  };
  bridge.onMessage((message) => {
    try {
      receive(message);
    } catch (error) {
      console.error("[host] failed to handle a host message", error);
    }
  });
  try {
    bridge.post(READY_MESSAGE);
  } catch (error) {
    console.error("[host] could not tell the host the page is ready", error);
  }
  return transport;
}

function findBridge(): HostBridge | null {
  if (typeof window === "undefined") return null;
  const candidate: unknown = window.__vellumbird;
  if (typeof candidate !== "object" || candidate === null) return null;
  const { post, onMessage } = candidate as Partial<HostBridge>;
  if (typeof post !== "function" || typeof onMessage !== "function") return null;
  return candidate as HostBridge;
}
