// The API key's place outside local storage: the host's secret store, reached
// through the host facilities "read_api_key" and "write_api_key". Log lines
// here never carry the key itself.

import { desktop } from "../../host/desktop";

/** How long start-up waits for the secret store before showing the first screen. */
export const API_KEY_WAIT_MS = 5000;

export interface SecretKeyLink {
  /**
   * Reads the stored key and hands it to `apply`, unless a key was saved
   * meanwhile. Nothing stored yet, a failure or a wrong answer leave the
   * default in place. Resolves once the answer is handled, or after `waitMs`
   * (a later answer is still handled).
   */
  load(apply: (key: string) => void, waitMs?: number): Promise<void>;
  /** Saves the key; writes go one at a time and the newest key is written last. */
  save(key: string): void;
}

/** The key as the host receives it with a request: null for the empty key. */
export function apiKeyForHost(apiKey: string): string | null {
  return apiKey === "" ? null : apiKey;
}

export function linkSecretKey(): SecretKeyLink {
  let savedByUser = false;
  let waiting: { key: string } | null = null;
  let writing = false;

  async function writeWaitingKeys(): Promise<void> {
    writing = true;
    for (let next = waiting; next; next = waiting) {
      waiting = null;
      try {
        await desktop.writeApiKey(next.key);
      } catch (failure) {
        console.error(`[app-config] the API key could not be saved in the secret store: ${String(failure)}`);
      }
    }
    writing = false;
  }

  return {
    save(key) {
      savedByUser = true;
      // Writes may run on different host workers: one at a time keeps the newest key last.
      waiting = { key };
      if (!writing) void writeWaitingKeys();
    },

    load(apply, waitMs = API_KEY_WAIT_MS) {
      const reading = desktop.readApiKey().then(
        (stored) => {
          if (!savedByUser && stored !== null) apply(stored);
        },
        // A failure, or an answer that is no key (desktop.ts refuses it).
        (failure: unknown) => {
          console.warn(
            `[app-config] the API key could not be read from the secret store (${String(failure)}); using the default key in memory`,
          );
        },
      );
      return new Promise<void>((resolve) => {
        const timer = setTimeout(() => {
          console.warn("[app-config] the secret store has not answered yet; starting with the default key");
          resolve();
        }, waitMs);
        void reading.then(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    },
  };
}
