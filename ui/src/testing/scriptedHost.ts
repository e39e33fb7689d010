// A scripted host for store, view and workspace tests: answers commands, keeps
// event subscriptions, emits events, and logs subscriptions and commands in the
// order they happened. The test file replaces the host module first:
// vi.mock("<path to>/host", () => ({ invoke: vi.fn(), listen: vi.fn() })).
// (The bridge below the host module has its own double, fakeHost.ts.)

import { vi } from "vitest";
import { invoke, listen, type HostEvent } from "../host";

/** What a command answers: a value, or a promise the test settles itself. Throwing makes the call fail with the thrown value; commands without one never answer. */
export type CommandHandler = (args: Record<string, unknown> | undefined) => unknown;

export interface HostCall {
  readonly command: string;
  readonly args: Record<string, unknown> | undefined;
}

export interface ScriptedHost {
  /** "listen ai_response", "unlisten ai_response", "invoke stream_ai_completion", ... in order. */
  readonly log: string[];
  /** Every command the front end sent, in order. */
  readonly calls: HostCall[];
  callsOf(command: string): HostCall[];
  argsOf(command: string): Array<Record<string, unknown> | undefined>;
  emit(event: string, payload?: unknown): void;
  listeners(event: string): number;
  /** Changes or adds command handlers. */
  answer(handlers: Readonly<Record<string, CommandHandler>>): void;
}

/** Commands without a handler never answer. */
export function scriptHost(initial: Readonly<Record<string, CommandHandler>> = {}): ScriptedHost {
  const log: string[] = [];
  const calls: HostCall[] = [];
  const handlers: Record<string, CommandHandler> = { ...initial };
  const subscriptions = new Map<string, Set<(event: HostEvent<unknown>) => void>>();
  const callsOf = (command: string) => calls.filter((call) => call.command === command);

  vi.mocked(invoke).mockImplementation((command: string, args?: Record<string, unknown>) => {
    log.push(`invoke ${command}`);
    calls.push({ command, args });
    const handler = handlers[command];
    if (!handler) return new Promise<never>(() => {});
    try {
      return Promise.resolve(handler(args)) as Promise<never>;
    } catch (failure) {
      return Promise.reject(failure);
    }
  });
  vi.mocked(listen).mockImplementation((event: string, handler: (event: HostEvent<never>) => void) => {
    log.push(`listen ${event}`);
    const set = subscriptions.get(event) ?? new Set();
    const entry = handler as (event: HostEvent<unknown>) => void;
    set.add(entry);
    subscriptions.set(event, set);
    return Promise.resolve(() => {
      if (set.delete(entry)) log.push(`unlisten ${event}`);
    });
  });

  return {
    log,
    calls,
    callsOf,
    argsOf: (command) => callsOf(command).map((call) => call.args),
    emit(event, payload = null) {
      for (const handler of [...(subscriptions.get(event) ?? [])]) handler({ event, payload });
    },
    listeners: (event) => subscriptions.get(event)?.size ?? 0,
    answer(more) {
      Object.assign(handlers, more);
    },
  };
}

/** A page that has drawn a change as soon as it is asked: a start call goes out at once. */
export const paintedAtOnce = (): Promise<void> => Promise.resolve();

/** An animation-frame clock stepped by hand. */
export function manualFrames() {
  const waiting = new Map<number, () => void>();
  let lastHandle = 0;
  return {
    clock: {
      request(callback: () => void) {
        waiting.set(++lastHandle, callback);
        return lastHandle;
      },
      cancel(handle: number) {
        waiting.delete(handle);
      },
    },
    pending: () => waiting.size,
    /** Runs the frame callbacks waiting now. */
    step() {
      const callbacks = [...waiting.values()];
      waiting.clear();
      for (const callback of callbacks) callback();
    },
  };
}
