// One streamed completion seen from a workspace: its three event subscriptions
// (made in order, each in force before the next, all before the start call),
// the text received so far, and its stop flag. Every piece is added to the
// run's text at once; the output is shown at most once per animation frame,
// and whatever is pending is shown before the run ends or stops.

import { listen } from "../host";
import type { CompletionArgs } from "../host/commands";
import { services } from "../host/services";
import type { FrameClock } from "./frames";

export interface RunHooks {
  /** Show the run's whole text as the output. */
  show(text: string): void;
  /** `ai_done` arrived; `text` is the complete answer. */
  done(text: string): void;
  /** `ai_error` arrived with this text. */
  failed(error: string): void;
  /** Subscribing or the start call failed. */
  startFailed(failure: string): void;
}

export interface CompletionRun {
  /** Everything received so far, never held back. */
  readonly text: () => string;
  /** Sets the stop flag, shows what arrived, and releases the subscriptions. */
  stop(): void;
}

export function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return JSON.stringify(failure) ?? String(failure);
}

export function startCompletionRun(args: CompletionArgs, hooks: RunHooks, frames: FrameClock): CompletionRun {
  let text = "";
  let ended = false;
  let frame: number | null = null;
  const unlisteners: Array<() => void> = [];

  const showPending = () => {
    if (frame === null) return;
    frames.cancel(frame);
    frame = null;
    hooks.show(text);
  };
  const end = () => {
    ended = true;
    showPending();
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };

  const onPiece = (piece: unknown) => {
    if (ended) return;
    text += typeof piece === "string" ? piece : "";
    frame ??= frames.request(() => {
      frame = null;
      if (!ended) hooks.show(text);
    });
  };
  const handlers: ReadonlyArray<readonly [string, (payload: unknown) => void]> = [
    ["ai_response", onPiece],
    [
      "ai_done",
      () => {
        if (ended) return;
        end();
        hooks.done(text);
      },
    ],
    [
      "ai_error",
      (payload) => {
        if (ended) return;
        end();
        hooks.failed(failureText(payload));
      },
    ],
  ];

  const begin = async () => {
    try {
      for (const [event, handler] of handlers) {
        const unlisten = await listen(event, (e) => handler(e.payload));
        if (ended) {
          unlisten();
          return;
        }
        unlisteners.push(unlisten);
      }
      await services.streamAiCompletion(args);
    } catch (failure) {
      if (ended) return;
      end();
      hooks.startFailed(failureText(failure));
    }
  };
  void begin();

  return {
    text: () => text,
    stop: () => {
      if (!ended) end();
    },
  };
}
