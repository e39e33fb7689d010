// A run over a document's blocks: one completion at a time, in order, each
// block's request carrying the previous block's translation. A resumed run
// skips the blocks already done (their translation still becomes the next
// block's context). At a failed block the run stops, or, when the user chose
// so, marks it and goes on with the next. Stopping waits for the host
// to stop first; what arrived before is shown, nothing after. Aborting ends
// the run at once. Once stopped or aborted, nothing of the run changes a
// block. The run knows nothing of the store: it reads and writes the blocks
// through its hooks.

import { startCompletionRun, type CompletionRun } from "../completionRun";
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
  const translateBlock = async (block: Block, previous: string): Promise<BlockOutcome> => {
    let sent = block;
    if (hooks.sendable) {
      try {
        sent = await hooks.sendable(block);
      } catch (failure) {
        return { kind: "error", error: failure instanceof Error ? failure.message : String(failure) };
      }
      if (aborted) return { kind: "aborted" };
    }
    return streamBlock(sent, previous);
  };

  const streamBlock = (block: Block, previous: string) =>
    new Promise<BlockOutcome>((resolve) => {
      settle = resolve;
      const fail = (error: string) => {
        console.error("[document] block translation failed:", error);
        resolve({ kind: "error", error: describeFailure(error) });
      };
      completion = startCompletionRun(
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
      );
    });

  /** The current block's wait ends, and with it the run. */
  const endAborted = () => {
    settle?.({ kind: "aborted" });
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

  return {
    start: () => void runBlocks(),
    stop: async (stopHost) => {
      if (stopping) return;
      stopping = true;
      await stopHost();
      // What arrived before the stop is shown; nothing after it.
      completion?.stop();
      aborted = true;
      endAborted();
    },
    abort: () => {
      stopping = true;
      // Aborted first: what the completion still holds is not shown.
      aborted = true;
      completion?.stop();
      endAborted();
    },
  };
}
