// One streamed completion seen from a workspace: its four event subscriptions
// (made in order, each in force before the next, all before the start call),
// the text received so far, and its stop flag. Every piece is added to the
// run's text at once; the output is shown at most once per animation frame,
// and whatever is pending is shown before the run ends or stops.
//
// The model's thinking never becomes the answer: <think> blocks in the
// content and the pieces of "ai_reasoning" go to the thinking, which the
// workspaces show apart, on demand.

import { listen } from "../host";
import type { CompletionArgs } from "../host/commands";
import { services } from "../host/services";
import type { FrameClock } from "./frames";
import { opensImplicitly, rememberImplicitOpener } from "./thinking/implicitOpeners";
import { splitThinking } from "./thinking/splitThinking";

/** What a run shows: the answer so far, and the thinking beside it. */
export interface RunView {
  readonly answer: string;
  readonly thinking: string;
  /** The model is thinking now: a block is open, or only thinking has come so far. */
  readonly inThinking: boolean;
}

export interface RunHooks {
  /** Show the run as it stands. */
  show(view: RunView): void;
  /** `ai_done` arrived; `answer` is the complete answer, without thinking. */
  done(answer: string): void;
  /** `ai_error` arrived with this text. */
  failed(error: string): void;
  /** Subscribing or the start call failed. */
  startFailed(failure: string): void;
}

export interface CompletionRun {
  /** The answer received so far, without thinking. */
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
  const model = args.payload.model;
  const implicit = opensImplicitly(model);
  let content = "";
  let reasoning = "";
  let ended = false;
  let frame: number | null = null;
  const unlisteners: Array<() => void> = [];

  const view = (final = false): RunView => {
    const split = splitThinking(content, implicit, final);
    if (split.implicitOpen) rememberImplicitOpener(model);
    return {
      answer: split.answer,
      thinking: reasoning + split.thinking,
      inThinking: !final && (split.inThinking || (split.answer === "" && reasoning !== "")),
    };
  };

  const showPending = () => {
    if (frame === null) return;
    frames.cancel(frame);
    frame = null;
    hooks.show(view());
  };
  const end = () => {
    ended = true;
    showPending();
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };

  const showSoon = () => {
    frame ??= frames.request(() => {
      frame = null;
      if (!ended) hooks.show(view());
    });
  };
  const onPiece = (piece: unknown) => {
    if (ended) return;
    content += typeof piece === "string" ? piece : "";
    showSoon();
  };
  const onReasoning = (piece: unknown) => {
    if (ended) return;
    reasoning += typeof piece === "string" ? piece : "";
    showSoon();
  };
  const handlers: ReadonlyArray<readonly [string, (payload: unknown) => void]> = [
    ["ai_response", onPiece],
    ["ai_reasoning", onReasoning],
    [
      "ai_done",
      () => {
        if (ended) return;
        end();
        // A tail held back as a possible tag is text after all.
        const final = view(true);
        hooks.show(final);
        hooks.done(final.answer);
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
    text: () => view().answer,
    stop: () => {
      if (!ended) end();
    },
  };
}
