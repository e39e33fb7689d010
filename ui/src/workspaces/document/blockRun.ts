// A run over a document's blocks: one completion at a time, in order, each
// block's request carrying the previous block's translation. With N parallel
// requests (a setting of the service, for servers that answer several at
// once) up to N blocks are in flight through the host's pool, and each
// request carries the previous block's source instead, as its translation is
// not known yet when the request starts; the blocks are still committed
// (done, failed, counted, passed to `blockDone`) strictly in order, a block
// that ends early waiting for those before it. A resumed run
// skips the blocks already done (their translation still becomes the next
// block's context). At a failed block the run stops, or, when the user chose
// so, marks it and goes on with the next. Stopping waits for the host
// to stop first; what arrived before is shown, nothing after. Aborting ends
// the run at once. Once stopped or aborted, nothing of the run changes a
// block. The run knows nothing of the store: it reads and writes the blocks
// through its hooks.

import { services } from "../../host/services";
import { pooledCompletion, startCompletionRun, type CompletionChannel, type CompletionRun } from "../completionRun";
import type { FrameClock } from "../frames";
import { isSettled, type Block } from "./blocks";
import { missingTerms, type TermPair } from "./glossaryCheck";
import { blockCompletionArgs, type BlockRequestSettings } from "./prompts";

/** A change of a block; `missingTerms` empty takes the block's mark away. */
export type BlockPatch = Partial<Pick<Block, "translation" | "status" | "thinking" | "inThinking" | "error">> & {
  readonly missingTerms?: readonly TermPair[];
};

export function applyBlockPatch(block: Block, patch: BlockPatch): Block {
  const { missingTerms: missing, ...rest } = patch;
  if (missing === undefined) return { ...block, ...rest };
  const { missingTerms: _, ...unmarked } = block;
  return missing.length === 0 ? { ...unmarked, ...rest } : { ...unmarked, ...rest, missingTerms: missing };
}

/** The patch of a block whose translation starts (in a run or alone): everything of its last answer goes. */
export const STARTING_PATCH: BlockPatch = {
  status: "translating",
  translation: "",
  thinking: "",
  inThinking: false,
  error: "",
  missingTerms: [],
};

/** A block started ahead of a failure that ended the run: it goes back to waiting, as if never started. */
const UNSTARTED_PATCH: BlockPatch = { ...STARTING_PATCH, status: "pending" };

/**
 * The context of the block at `position` when requests run in parallel: the previous block's source, as its
 * translation is not known yet; none after a picture (its source is no text) and for the first block.
 */
export function parallelContext(blocks: readonly Block[], position: number): string {
  const previous = position > 0 ? blocks[position - 1] : undefined;
  return previous?.type === "text" ? previous.content : "";
}

// Request ids of different runs never meet, even while the host still ends an old run's requests.
let runSerial = 0;

/** The patch of a block whose answer came whole: done, and marked with the terms it missed. */
export function donePatch(block: Block, text: string, terms: BlockRequestSettings["terms"]): BlockPatch {
  return {
    status: "done",
    translation: text,
    inThinking: false,
    // A picture's source is no text to look for terms in.
    missingTerms: block.type === "text" ? missingTerms(block.content, text, terms) : [],
  };
}

/** What a run does at a failed block: stop there, or mark it and go on. */
export type BlockErrorPolicy = "stop" | "continue";

export interface BlockRunHooks {
  /** The blocks as they are now. */
  blocks(): readonly Block[];
  patchBlock(id: string, patch: BlockPatch): void;
  /** `block` starts streaming; `progress` is the integer percentage of the blocks before it. */
  blockStarted(block: Block, progress: number): void;
  /** The block as it is sent: an image block's page reference replaced by its picture; rejects with the reason. */
  sendable?(block: Block): Promise<Block>;
  /** `block` (as it was when it started) is done. */
  blockDone?(block: Block): void;
  /** The run is over, once: `completed` after its last block, false when it stopped at a failed block or was stopped or aborted. */
  ended(completed: boolean): void;
}

export interface BlockRun {
  /** Starts the first block; called once. */
  start(): void;
  /**
   * The translate button during the run: no further block starts, `stopHost`
   * is awaited, then the run is aborted. A second call does nothing.
   */
  stop(stopHost: () => Promise<unknown>): Promise<void>;
  /** Loading, clearing, closing: the run ends now. */
  abort(): void;
}

type BlockOutcome = { kind: "done"; text: string } | { kind: "error"; error: string } | { kind: "aborted" };

/** A run ready to start, so its owner can hold it before any hook is called. */
export function createBlockRun(
  resume: boolean,
  request: BlockRequestSettings,
  hooks: BlockRunHooks,
  frames: FrameClock,
  onError: BlockErrorPolicy = "stop",
  /** The failure text as the block shows it. */
  describeFailure: (error: string) => string = (error) => error,
  /** Requests in flight at once; 1 is the single completion, one block after another. */
  parallel = 1,
): BlockRun {
  // `stopping` keeps a new block from starting; once `aborted`, nothing of the run changes a block.
  let stopping = false;
  let aborted = false;
  let over = false;
  let completion: CompletionRun | null = null;
  /** Ends the wait for the current block's outcome. */
  let settle: ((outcome: BlockOutcome) => void) | null = null;

  const end = (completed: boolean) => {
    if (over) return;
    over = true;
    hooks.ended(completed);
  };

  /** Streams one block; resolves when it ends, fails, or the run is aborted. */
  const streamBlock = (
    block: Block,
    previous: string,
    channel: CompletionChannel | undefined,
    started: (completion: CompletionRun, settle: (outcome: BlockOutcome) => void) => void,
  ) =>
    new Promise<BlockOutcome>((resolve) => {
      const fail = (error: string) => {
        console.error("[document] block translation failed:", error);
        resolve({ kind: "error", error: describeFailure(error) });
      };
      const thisCompletion = startCompletionRun(
        blockCompletionArgs(block, previous, request, "run"),
        {
          show: (view) => {
            if (!aborted)
              hooks.patchBlock(block.id, {
                translation: view.answer,
                thinking: view.thinking,
                inThinking: view.inThinking,
              });
          },
          done: (text) => resolve({ kind: "done", text }),
          failed: fail,
          startFailed: fail,
        },
        frames,
        channel,
      );
      started(thisCompletion, resolve);
    });

  /** Streams the block as it is sent: a picture block's page is drawn first; a stop meanwhile starts nothing. */
  const sendBlock = (...[block, ...rest]: Parameters<typeof streamBlock>): Promise<BlockOutcome> => {
    const { sendable } = hooks;
    if (!sendable) return streamBlock(block, ...rest);
    return sendable(block).then(
      (sent) => (stopping || aborted ? { kind: "aborted" } : streamBlock(sent, ...rest)),
      (failure: unknown) => ({ kind: "error", error: failure instanceof Error ? failure.message : String(failure) }),
    );
  };

  const translateBlock = (block: Block, previous: string) =>
    sendBlock(block, previous, undefined, (started, resolve) => {
      completion = started;
      settle = resolve;
    });

  /** The blocks in flight when requests run in parallel, in the blocks' order. */
  interface Flight {
    readonly block: Block;
    readonly position: number;
    readonly requestId: string;
    readonly outcome: Promise<BlockOutcome>;
    completion: CompletionRun | null;
    settle: ((outcome: BlockOutcome) => void) | null;
  }
  let flights: Flight[] = [];

  /** Ends the streams of the run on the page's side: what they still hold is shown unless aborted. */
  const stopStreams = () => {
    completion?.stop();
    for (const flight of flights) flight.completion?.stop();
  };

  /** The current blocks' waits end, and with them the run. */
  const endAborted = () => {
    settle?.({ kind: "aborted" });
    for (const flight of flights.splice(0)) flight.settle?.({ kind: "aborted" });
    end(false);
  };

  const runBlocks = async () => {
    let previous = "";
    const count = hooks.blocks().length;
    for (let position = 0; position < count; position += 1) {
      if (stopping || aborted) return;
      const block = hooks.blocks()[position];
      if (block === undefined) break;
      if (resume && isSettled(block)) {
        previous = block.translation;
        continue;
      }
      hooks.patchBlock(block.id, STARTING_PATCH);
      hooks.blockStarted(block, Math.round((position / count) * 100));
      const outcome = await translateBlock(block, previous);
      completion = null;
      settle = null;
      if (aborted || outcome.kind === "aborted") return;
      if (outcome.kind === "error") {
        hooks.patchBlock(block.id, { status: "error", inThinking: false, error: outcome.error });
        if (onError === "continue") continue;
        end(false);
        return;
      }
      hooks.patchBlock(block.id, donePatch(block, outcome.text, request.terms));
      hooks.blockDone?.(block);
      previous = outcome.text;
    }
    if (stopping || aborted) return;
    end(true);
  };

  const runInParallel = async () => {
    const count = hooks.blocks().length;
    const runTag = `run${(runSerial += 1)}`;
    let nextPosition = 0;
    let active = 0;
    // A failure under the "stop" policy: nothing new starts, the run ends once it is committed.
    let failureAhead = false;

    const launch = () => {
      while (!stopping && !aborted && !failureAhead && active < parallel && nextPosition < count) {
        const position = nextPosition;
        nextPosition += 1;
        const block = hooks.blocks()[position];
        if (block === undefined) return;
        if (resume && isSettled(block)) continue;
        hooks.patchBlock(block.id, STARTING_PATCH);
        const requestId = `${runTag}-${position}`;
        const stream: Pick<Flight, "completion" | "settle"> = { completion: null, settle: null };
        const outcome = sendBlock(
          block,
          parallelContext(hooks.blocks(), position),
          pooledCompletion(requestId),
          (started, resolve) => {
            stream.completion = started;
            stream.settle = resolve;
          },
        );
        // The flight shares `stream`: a picture block's completion starts after its page is drawn.
        const flight: Flight = Object.assign(stream, { block, position, requestId, outcome });
        flights.push(flight);
        active += 1;
        void flight.outcome.then((outcome) => {
          active -= 1;
          if (outcome.kind === "error" && onError === "stop") failureAhead = true;
          launch();
        });
      }
    };

    launch();
    let headSince: Flight | null = null;
    while (flights.length > 0) {
      const head = flights[0];
      if (head === undefined) break;
      // The head is announced once, when the blocks before it are committed: the progress and the pace go in order.
      if (headSince !== head) {
        headSince = head;
        hooks.blockStarted(head.block, Math.round((head.position / count) * 100));
      }
      const outcome = await head.outcome;
      if (aborted || outcome.kind === "aborted") return;
      flights.shift();
      if (outcome.kind === "error") {
        hooks.patchBlock(head.block.id, { status: "error", inThinking: false, error: outcome.error });
        if (onError === "continue") continue;
        // The blocks started after it go back to waiting, as the single completion would not have reached them.
        const ahead = flights.splice(0);
        for (const flight of ahead) {
          flight.completion?.stop();
          void services.stopPooledCompletion(flight.requestId).catch((failure: unknown) => {
            console.error("[document] stop_pooled_completion failed:", failure);
          });
          hooks.patchBlock(flight.block.id, UNSTARTED_PATCH);
        }
        end(false);
        return;
      }
      hooks.patchBlock(head.block.id, donePatch(head.block, outcome.text, request.terms));
      hooks.blockDone?.(head.block);
    }
    if (stopping || aborted) return;
    end(true);
  };

  return {
    start: () => void (parallel > 1 ? runInParallel() : runBlocks()),
    stop: async (stopHost) => {
      if (stopping) return;
      stopping = true;
      await stopHost();
      // What arrived before the stop is shown; nothing after it.
      stopStreams();
      aborted = true;
      endAborted();
    },
    abort: () => {
      stopping = true;
      // Aborted first: what the completions still hold is not shown.
      aborted = true;
      stopStreams();
      endAborted();
    },
  };
}
