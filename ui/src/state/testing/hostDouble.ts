// Answers host commands for store tests. The test file replaces the host
// module first: vi.mock("<path to>/host", () => ({ invoke: vi.fn() })).

import { answerInvoke, type CommandHandler } from "../../testing/scriptedHost";

export interface HostCall {
  readonly command: string;
  readonly args: Record<string, unknown> | undefined;
}

export type { CommandHandler };

export interface HostDouble {
  /** Every command the front end sent, in order. */
  readonly calls: HostCall[];
  callsOf(command: string): HostCall[];
}

/** Commands without a handler never answer. */
export function answerCommands(handlers: Readonly<Record<string, CommandHandler>>): HostDouble {
  const calls: HostCall[] = [];
  answerInvoke(
    (command) => handlers[command],
    (command, args) => calls.push({ command, args }),
  );
  return { calls, callsOf: (command) => calls.filter((call) => call.command === command) };
}

export interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Every text in local storage, keys and values. */
export function localStorageText(): string {
  const parts: string[] = [];
  for (let i = 0; i < localStorage.length; i += 1) {
    const key = localStorage.key(i);
    if (key !== null) parts.push(key, localStorage.getItem(key) ?? "");
  }
  return parts.join("\n");
}

/** Lets every queued promise callback run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
