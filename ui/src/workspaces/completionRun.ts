// One streamed completion seen from a workspace (the host's single one, or one
// request of its pool, told apart by its id): its four event subscriptions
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

/**
 * Where a run's events come from and how it starts: the host's single completion, or one request of its pool,
 * whose events carry {id, data} and are shared by every request in flight.
 */
export interface CompletionChannel {
  readonly events: {
    readonly response: string;
    readonly reasoning: string;
    readonly done: string;
    readonly error: string;
  };
  /** The event's own payload when the event belongs to this run, else `NOT_MINE`. */
  unwrap(payload: unknown): unknown;
  start(args: CompletionArgs): Promise<unknown>;
  /**
   * The run ended before the host answered its start: a stop sent meanwhile may have reached the host first, so
   * the request is stopped once more on its own.
   */
  abandon?(): void;
}

export const NOT_MINE: unique symbol = Symbol("another request's event");

export const SINGLE_COMPLETION: CompletionChannel = {
  events: { response: "ai_response", reasoning: "ai_reasoning", done: "ai_done", error: "ai_error" },
  unwrap: (payload) => payload,
  start: (args) => services.streamAiCompletion(args),
};

/** The pool's request `id`. */
export function pooledCompletion(id: string): CompletionChannel {
  return {
    events: {
      response: "ai_pool_response",
      reasoning: "ai_pool_reasoning",
      done: "ai_pool_done",
      error: "ai_pool_error",
    },
    unwrap: (payload) =>
      typeof payload === "object" && payload !== null && (payload as { id?: unknown }).id === id
        ? (payload as { data?: unknown }).data
        : NOT_MINE,
    start: (args) => services.startPooledCompletion(id, args),
    abandon: () => {
      services.stopPooledCompletion(id).catch((failure: unknown) => {
        console.error("[completion] stop_pooled_completion failed:", failure);
      });
    },
  };
}

export function startCompletionRun(
  args: CompletionArgs,
  hooks: RunHooks,
  frames: FrameClock,
  channel: CompletionChannel = SINGLE_COMPLETION,
): CompletionRun {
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
    [channel.events.response, onPiece],
    [channel.events.reasoning, onReasoning],
    [
      channel.events.done,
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
      channel.events.error,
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
        const unlisten = await listen(event, (e) => {
          const payload = channel.unwrap(e.payload);
          if (payload !== NOT_MINE) handler(payload);
        });
        if (ended) {
          unlisten();
          return;
        }
        unlisteners.push(unlisten);
      }
      await channel.start(args);
      if (ended) channel.abandon?.();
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
