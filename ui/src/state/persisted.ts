// How each of the four stores is kept in the web view's local storage: one key
// per store holding {"state":{...},"version":0} as compact JSON, written whole
// after every change, loaded once when the store is created. zustand's persist
// middleware gives that form; the options built here add what it leaves open:
// member-by-member loading, a log line for another version, memory-only work
// when local storage cannot be opened, and surviving a refused write.

import type { PersistOptions, PersistStorage, StorageValue } from "zustand/middleware";

export const STORED_VERSION = 0;

export interface PersistedStoreConfig<S, P> {
  /** The store name, which is also its local-storage key. */
  name: string;
  /** The persisted selection, members in the order they are written. */
  partialize(state: S): P;
  /** Members never taken from storage, besides the operations. */
  notLoaded?: readonly string[];
  /** Runs on the loaded state before the store is used. */
  afterLoad?(state: S): S;
}

export interface PersistedStore<S, P> {
  options: PersistOptions<S, P>;
  /**
   * Runs `change` without writing the store, for values that come from
   * somewhere other than local storage while the store loads.
   */
  quietly(change: () => void): void;
}

export function persistedStore<S extends object, P>(config: PersistedStoreConfig<S, P>): PersistedStore<S, P> {
  const { name } = config;
  const local = openLocalStorage(name);
  let quiet = false;

  const storage: PersistStorage<P> = {
    getItem: (key) => (local ? readStored<P>(local, key) : null),
    setItem: (key, value) => {
      if (!local || quiet) return;
      try {
        local.setItem(key, JSON.stringify(value));
      } catch (error) {
        // The change stays in memory; the next write that succeeds stores it all.
        console.error(`[${name}] local storage refused the write; the change is kept in memory only`, error);
      }
    },
    removeItem: (key) => {
      local?.removeItem(key);
    },
  };

  const options: PersistOptions<S, P> = {
    name,
    version: STORED_VERSION,
    storage,
    partialize: (state) => config.partialize(state),
    merge: (stored, current) => {
      const loaded = overlay(current, stored, config.notLoaded ?? []);
      return config.afterLoad ? config.afterLoad(loaded) : loaded;
    },
  };

  return {
    options,
    quietly(change) {
      quiet = true;
      try {
        change();
      } finally {
        quiet = false;
      }
    },
  };
}

/** The store's data members in their order, operations and `except` left out. */
export function dataMembers<S extends object>(state: S, except: readonly string[] = []): Record<string, unknown> {
  return Object.fromEntries(
    Object.entries(state).filter(([key, value]) => typeof value !== "function" && !except.includes(key)),
  );
}

function openLocalStorage(name: string): Storage | null {
  try {
    const local = window.localStorage;
    if (local) return local;
    console.warn(`[${name}] local storage is not available; changes are kept in memory only`);
  } catch (error) {
    console.warn(`[${name}] local storage cannot be opened; changes are kept in memory only`, error);
  }
  return null;
}

function readStored<P>(local: Storage, key: string): StorageValue<P> | null {
  let text: string | null;
  try {
    text = local.getItem(key);
  } catch (error) {
    console.warn(`[${key}] the stored value cannot be read; starting with the defaults`, error);
    return null;
  }
  if (text === null) return null;

  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    console.warn(`[${key}] the stored value is not JSON; starting with the defaults`);
    return null;
  }
  if (!isRecord(parsed)) return null;
  const { version } = parsed;
  if (typeof version === "number" && version !== STORED_VERSION) {
    console.error(`[${key}] the stored value has version ${version}, not ${STORED_VERSION}; it is ignored`);
    return null;
  }
  return { state: parsed.state as P, version: STORED_VERSION };
}

/**
 * The defaults overlaid member by member with the stored members: a stored
 * member replaces the default whole, a member the store does not define is
 * taken in too. Operations and `notLoaded` members are never replaced, and a
 * stored member of another JSON kind than its default is passed over, so a
 * damaged value cannot break an operation later.
 */
function overlay<S extends object>(current: S, stored: unknown, notLoaded: readonly string[]): S {
  if (!isRecord(stored)) return current;
  const taken = Object.entries(stored).filter(([key, value]) => {
    if (notLoaded.includes(key)) return false;
    if (!Object.hasOwn(current, key)) return true;
    return fitsDefault(Reflect.get(current, key), value);
  });
  // Object.fromEntries defines members, so a stored "__proto__" stays a plain member.
  return { ...current, ...Object.fromEntries(taken) };
}

function fitsDefault(defaultValue: unknown, stored: unknown): boolean {
  if (typeof defaultValue === "function") return false;
  // Fields whose default is null hold text or null.
  if (defaultValue === null) return stored === null || typeof stored === "string";
  return kindOf(stored) === kindOf(defaultValue);
}

function kindOf(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
