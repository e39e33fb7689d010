// The document workspace's operations: loading, runs over the blocks (full or
// resumed, see blockRun.ts), stopping, re-translating one block, export,
// clearing with its undo. The store lives as long as the page, so a run goes
// on while other tabs are shown; only the user's stop, clear or load ends it.
//
// The host streams one completion at a time and its events name no request,
// so at most one completion of this view streams at a time: blocks go one
// after another, and a re-translation is refused while a run or another
// re-translation streams (and the other way round). While the text workspace
// holds the completion, starting asks the user to pause it first.

import { desktop } from "../../host/desktop";
import { t } from "../../i18n";
import { services } from "../../host/services";
import { useModelStore, useSettingsStore } from "../../state";
import { parallelRequests } from "../../state/models/selectors";
import { completionFailureText } from "../serviceProblem";
import { failureText, startCompletionRun, type CompletionRun } from "../completionRun";
import { animationFrames, nextTask, type FrameClock } from "../frames";
import { readServiceSettings } from "../serviceSettings";
import { heldByOther, releaseSlot, takeSlot, type SlotHolder } from "../completionSlot";
import { afterDetection } from "../text/detection";
import { applyBlockPatch, createBlockRun, donePatch, STARTING_PATCH, type BlockPatch, type BlockRun } from "./blockRun";
import { termsMissedFirst } from "./glossaryCheck";
import { NO_PACE, remainingOf, timeLeftMs, withFinishedBlock, wordsPerMinute, type RunPace } from "./runPace";
import {
  buildBlocks,
  detectionSample,
  fileNameOf,
  missingBlocks,
  normaliseLineEnds,
  type Block,
  type PartialExport,
} from "./blocks";
import { exportFile, formatFileName, formatInfo, type ExportFormat } from "./export/exportFormats";
import { readDocument } from "./documentText";
import { referencedPage, shapeMismatch, type PictureFile } from "./pagePictures";
import { pictureOf } from "./pagePictureCache";
import type { DocumentRead } from "../../host/commands";
import { currentRunConfig } from "./resume";
import type { DocumentJob, DocumentWorkspaceData } from "./initialState";
import {
  blockCompletionArgs,
  isFullRun,
  type BlockRequestSettings,
  type ImagePromptKind,
  type RunConfig,
} from "./prompts";

export const DOCUMENT_FILTER = { name: "Documents", extensions: ["pdf", "docx", "txt", "md"] };
const PDF_FILTER = { name: "PDF", extensions: ["pdf"] };
/** Stands for a re-translation whose page is still being drawn: nothing to stop yet. */
const PICTURE_PENDING: CompletionRun = { text: () => "", stop: () => undefined };
export const FULL_RUN_LOG = "配置变更或全量重跑，准备清洗...";
export const RESUME_LOG = "配置未变，进入断点续传模式...";

export interface DocumentWorkspaceActions {
  setSourceLang(code: string): void;
  setTargetLang(code: string): void;
  setBackground(text: string): void;
  toggleConfig(): void;
  /** The export button: shows or hides its menu of formats. */
  toggleExportMenu(): void;
  closeExportMenu(): void;
  setComparisonOpen(open: boolean): void;
  setFurnitureOpen(open: boolean): void;
  /** The import button: the open-file dialog, then the chosen file is loaded. */
  importDocument(): Promise<void>;
  /** Image blocks that need their file after a restart: the open-file dialog, and the chosen file if it is the document's. */
  chooseOriginalFile(): Promise<void>;
  /** Loads a document from a path (chosen or dropped); a running completion is stopped first. */
  loadDocument(path: string): Promise<void>;
  /** The clear button: asks before the document goes. */
  askClear(): void;
  dismissClear(): void;
  /** No document; a running completion is stopped first. The document stays restorable until the next load. */
  clear(): void;
  /** Brings back the last cleared document as it was. */
  restoreDiscarded(): void;
  /** The translate button: starts a run (full or resumed), or stops the running one. */
  translate(): Promise<void>;
  /** After the question: the text workspace's translation is stopped, then the run starts. */
  pauseOtherAndTranslate(): Promise<void>;
  dismissPause(): void;
  /** The card button "重新翻译此段" (also "重试" on a failed block). */
  retranslate(index: number): void;
  /** The block list's filter: only the blocks whose translation lacks glossary terms. */
  setOnlyMissingTerms(on: boolean): void;
  /** The button "跳过" of a failed block: a resume passes over it. */
  skip(index: number): void;
  /** Loads a text handed over from the text workspace as a document named `name`. */
  loadText(name: string, text: string): Promise<void>;
  /** The export menu: the document in `format` into a file the user picks; with blocks missing, asks how first. */
  exportDocument(format?: ExportFormat): Promise<void>;
  /** After the question: exports only what is translated, or marks the missing blocks. */
  exportPartial(mode: PartialExport): Promise<void>;
  dismissExport(): void;
  /** Shows a job given back by its journal, stopped; a running completion is stopped first. */
  openJob(job: DocumentJob): void;
  /** The store is dropped (the page goes, or a test ends): no completion outlives it. */
  dispose(): void;
}

export interface DocumentWorkspaceDeps {
  frames?: FrameClock;
  messageBox?: (text: string) => void;
  makeId?: () => string;
  /** Milliseconds on a clock that never goes back, for the run's pace. */
  now?: () => number;
}

type SetDocumentWorkspace = (
  change: Partial<DocumentWorkspaceData> | ((state: DocumentWorkspaceData) => Partial<DocumentWorkspaceData>),
) => void;

const logFailure = (what: string) => (failure: unknown) => console.error(what, failure);

export function documentWorkspaceActions(
  set: SetDocumentWorkspace,
  get: () => DocumentWorkspaceData & DocumentWorkspaceActions,
  {
    frames = animationFrames,
    messageBox = (t) => window.alert(t),
    makeId = () => crypto.randomUUID(),
    now = () => performance.now(),
  }: DocumentWorkspaceDeps,
): DocumentWorkspaceActions {
  let run: BlockRun | null = null;
  let retranslation: CompletionRun | null = null;
  // Each load takes a number; a read or a detection answer of an older load changes nothing.
  let loads = 0;
  // The current run's pace: its finished blocks, and when the current block started.
  let pace: RunPace = NO_PACE;
  let blockStartedAt = 0;

  const stopCompletion = () => services.stopAiCompletion().catch(logFailure("[document] stop_ai_completion failed:"));
  const stopPooled = () =>
    services.stopPooledCompletions().catch(logFailure("[document] stop_pooled_completions failed:"));
  /** What ends the current run's requests on the host: the single completion's stop, or the pool's for a run with parallel requests. */
  let stopRunHost: () => Promise<unknown> = stopCompletion;

  /** What the text workspace's pause does: the stop of the translate button, which "翻译" later resumes. */
  const holder: SlotHolder = {
    owner: "document",
    pause: async () => {
      if (run) await run.stop(stopRunHost);
      else if (retranslation) {
        await stopCompletion();
        abortEverything();
      }
    },
  };

  const patchBlock = (id: string, patch: BlockPatch) =>
    set((s) => {
      const index = s.blocks.findIndex((block) => block.id === id);
      const block = s.blocks[index];
      if (block === undefined) return {};
      const blocks = s.blocks.slice();
      blocks[index] = applyBlockPatch(block, patch);
      return { blocks };
    });

  const showBlocks = (blocks: readonly Block[]) => set({ blocks, blockIds: blocks.map((block) => block.id) });

  /** An image block as it is sent: its page drawn from the document's file. */
  const sendable = async (block: Block): Promise<Block> => {
    if (block.type !== "image") return block;
    return { ...block, content: await pictureOf(block.content, get().pictureFile) };
  };

  /** Everything a request is made of, as the stores hold it now. */
  const readSettings = (): { request: BlockRequestSettings; config: RunConfig } => {
    const { sourceLang, targetLang, background } = get();
    return {
      request: { sourceLang, targetLang, background, ...readServiceSettings() },
      config: currentRunConfig(targetLang, background),
    };
  };

  const startRun = () => {
    const { blocks, lastRunConfig } = get();
    if (blocks.length === 0 || retranslation !== null) return;
    const { request, config } = readSettings();
    const full = isFullRun(blocks, lastRunConfig, config);
    const parallel = parallelRequests(useModelStore.getState(), request.endpoint);
    const thisRun = createBlockRun(
      !full,
      request,
      {
        blocks: () => get().blocks,
        patchBlock,
        sendable,
        blockStarted: (block, progress) => {
          blockStartedAt = now();
          set({ progress, scrollTarget: { id: block.id } });
        },
        blockDone: (block) => {
          pace = withFinishedBlock(pace, block, now() - blockStartedAt);
          const msLeft = timeLeftMs(pace, remainingOf(get().blocks));
          set({ runFigures: { wordsPerMinute: wordsPerMinute(pace), msLeft } });
        },
        ended: (completed) => {
          if (run !== thisRun) return;
          run = null;
          stopRunHost = stopCompletion;
          releaseSlot(holder);
          set({ running: false, runFigures: null });
          if (completed) set({ progress: 100 });
        },
      },
      frames,
      useSettingsStore.getState().onBlockError,
      (error) => completionFailureText(error, request.endpoint),
      parallel,
    );
    run = thisRun;
    stopRunHost = parallel > 1 ? stopPooled : stopCompletion;
    takeSlot(holder);
    pace = NO_PACE;
    set({ running: true, runFigures: { wordsPerMinute: null, msLeft: null } });
    if (full) {
      console.info(FULL_RUN_LOG);
      // Same blocks, same ids: the list itself stays, every card shows its reset.
      const reset = (block: Block): Block =>
        block.status === "pending" && block.translation === "" && !block.thinking && !block.error
          ? block
          : applyBlockPatch(block, {
              status: "pending",
              translation: "",
              thinking: "",
              inThinking: false,
              error: "",
              missingTerms: [],
            });
      set({ blocks: blocks.map(reset), lastRunConfig: config });
    } else {
      console.info(RESUME_LOG);
    }
    thisRun.start();
  };

  /** Loading, clearing and closing the view: nothing running may write into what comes next. */
  const abortEverything = () => {
    // Taken before the run ends: a later retranslation goes through the single completion again.
    const stopHost = stopRunHost;
    stopRunHost = stopCompletion;
    const hadCompletion = run !== null || retranslation !== null;
    run?.abort();
    set({ runFigures: null });
    if (retranslation) {
      retranslation.stop();
      retranslation = null;
      set({ retranslatingId: null });
    }
    releaseSlot(holder);
    return hadCompletion ? stopHost : null;
  };

  /** Loading a document: the view empties, the text is read, cut into blocks and its language detected. */
  const load = async (fileName: string, read: () => Promise<DocumentRead>, path: string | null = null) => {
    void abortEverything()?.();
    const thisLoad = ++loads;
    set({
      fileName,
      blocks: [],
      blockIds: [],
      furniture: [],
      furnitureOpen: false,
      pictureFile: null,
      progress: 0,
      sourceLang: "auto",
      lastRunConfig: null,
      scrollTarget: null,
      discarded: null,
      confirmingClear: false,
      exportChoice: null,
      onlyMissingTerms: false,
    });
    let blocks: Block[];
    let furniture: DocumentRead["furniture"];
    let pictureFile: PictureFile | null = null;
    try {
      const opened = await read();
      // A long document's text (megabytes) was parsed in the task that brought it: it is cut and shown in the next.
      await nextTask();
      if (thisLoad !== loads) return;
      blocks = buildBlocks(normaliseLineEnds(opened.text), makeId);
      furniture = opened.furniture;
      // The pages are drawn from this file later: its shape tells it apart when it must be chosen again.
      if (path !== null && blocks.some((block) => referencedPage(block.content) !== null)) {
        pictureFile = { path, ...(await services.documentShape(path)) };
        if (thisLoad !== loads) return;
      }
    } catch (failure) {
      if (thisLoad !== loads) return;
      messageBox(t("document.actions.readFailed", { reason: failureText(failure) }));
      return;
    }
    // Before the blocks, so that the journal's first write of the job holds it.
    set({ lastRunConfig: null, furniture, pictureFile });
    showBlocks(blocks);
    // A source the user chose while the file was read is kept.
    if (get().sourceLang !== "auto") return;
    const sample = detectionSample(blocks);
    if (sample === null) return;
    services.detectLang(sample).then((answer) => {
      if (thisLoad !== loads) return;
      const next = afterDetection(answer, get().targetLang);
      if (next) set({ sourceLang: next.source, targetLang: next.target });
    }, logFailure("Auto-detect failed:"));
  };

  /** A cleared job or one from a journal comes back stopped; it counts as a load. */
  const bringBack = (job: DocumentJob) => {
    // A load still reading would replace what comes back.
    loads += 1;
    set({
      ...job,
      furniture: job.furniture ?? [],
      pictureFile: job.pictureFile ?? null,
      furnitureOpen: false,
      running: false,
      discarded: null,
      comparisonOpen: false,
      scrollTarget: null,
      onlyMissingTerms: false,
    });
    showBlocks(job.blocks);
  };

  /** The file is made before the dialog opens: a document that cannot be made asks for no path. */
  const writeExport = async (format: ExportFormat, mode: PartialExport | null) => {
    try {
      const file = await exportFile(format, get().blocks, mode, (content) => pictureOf(content, get().pictureFile));
      const path = await desktop.saveFile({
        filters: [formatInfo(format).filter],
        defaultName: formatFileName(format, get().fileName),
      });
      if (path === null) return;
      if (file.kind === "text") await desktop.writeTextFile(path, file.text);
      else await desktop.writeFileBytes(path, file.bytes);
    } catch (failure) {
      messageBox(t("document.actions.exportFailed", { reason: failureText(failure) }));
    }
  };

  return {
    setSourceLang: (sourceLang) => set({ sourceLang }),
    setTargetLang: (targetLang) => set({ targetLang }),
    setBackground: (background) => set({ background }),
    toggleConfig: () => set((s) => ({ configOpen: !s.configOpen })),
    toggleExportMenu: () => set((s) => ({ exportMenuOpen: !s.exportMenuOpen })),
    closeExportMenu: () => set({ exportMenuOpen: false }),
    setComparisonOpen: (comparisonOpen) => set({ comparisonOpen }),
    setFurnitureOpen: (furnitureOpen) => set({ furnitureOpen }),

    importDocument: async () => {
      let path: string | null;
      try {
        path = await desktop.openFile({ title: t("document.actions.importTitle"), filters: [DOCUMENT_FILTER] });
      } catch (failure) {
        messageBox(t("document.actions.readFailed", { reason: failureText(failure) }));
        return;
      }
      if (path !== null) await get().loadDocument(path);
    },

    loadDocument: (path) => load(fileNameOf(path), () => readDocument(path), path),

    chooseOriginalFile: async () => {
      const wanted = get().pictureFile;
      if (wanted === null) return;
      try {
        const path = await desktop.openFile({ title: t("document.actions.chooseOriginal"), filters: [PDF_FILTER] });
        if (path === null) return;
        const mismatch = shapeMismatch(wanted, await services.documentShape(path));
        if (mismatch !== null) messageBox(mismatch);
        else if (get().pictureFile === wanted) set({ pictureFile: { ...wanted, path } });
      } catch (failure) {
        messageBox(t("document.actions.readFailed", { reason: failureText(failure) }));
      }
    },
    loadText: (name, text) => load(name, () => Promise.resolve({ text, furniture: [] })),

    setOnlyMissingTerms: (onlyMissingTerms) => set({ onlyMissingTerms }),

    skip: (index) => {
      const block = get().blocks[index];
      if (block === undefined || block.status !== "error" || run !== null || retranslation !== null) return;
      patchBlock(block.id, { status: "skipped", error: "" });
    },

    askClear: () => {
      if (get().blocks.length === 0) get().clear();
      else set({ confirmingClear: true });
    },
    dismissClear: () => set({ confirmingClear: false }),

    clear: () => {
      void abortEverything()?.();
      loads += 1;
      const { fileName, sourceLang, targetLang, blocks, furniture, pictureFile, background, lastRunConfig, progress } =
        get();
      if (blocks.length > 0)
        set({
          discarded: {
            fileName,
            ...{ sourceLang, targetLang, blocks, furniture, pictureFile, background, lastRunConfig, progress },
          },
        });
      set({
        confirmingClear: false,
        exportChoice: null,
        fileName: "",
        blocks: [],
        blockIds: [],
        furniture: [],
        furnitureOpen: false,
        pictureFile: null,
        progress: 0,
        lastRunConfig: null,
        scrollTarget: null,
        comparisonOpen: false,
        onlyMissingTerms: false,
      });
    },

    restoreDiscarded: () => {
      const job = get().discarded;
      if (job === null || run !== null || retranslation !== null) return;
      bringBack(job);
    },

    translate: async () => {
      if (run) await run.stop(stopRunHost);
      else if (get().blocks.length > 0 && retranslation === null && heldByOther("document"))
        set({ askingToPause: true });
      else startRun();
    },

    pauseOtherAndTranslate: async () => {
      set({ askingToPause: false });
      await heldByOther("document")?.pause();
      if (!run) startRun();
    },
    dismissPause: () => set({ askingToPause: false }),

    retranslate: (index) => {
      const { blocks } = get();
      const block = blocks[index];
      if (block === undefined || run !== null || retranslation !== null) return;
      // Starting now would silently end the text workspace's translation.
      if (heldByOther("document")) {
        messageBox(t("document.actions.slotBusy"));
        return;
      }
      const settings = readSettings().request;
      // The terms the last answer missed lead the glossary block, so the model reads them first.
      const request = { ...settings, terms: termsMissedFirst(settings.terms, block.missingTerms) };
      const previous = blocks[index - 1]?.translation ?? "";
      patchBlock(block.id, STARTING_PATCH);
      set({ retranslatingId: block.id });
      takeSlot(holder);
      let thisCompletion: CompletionRun | null = null;
      const finish = (patch: BlockPatch) => {
        if (retranslation !== thisCompletion || thisCompletion === null) return;
        retranslation = null;
        releaseSlot(holder);
        patchBlock(block.id, patch);
        set({ retranslatingId: null });
      };
      const fail = (error: string) => {
        console.error("[document] re-translation failed:", error);
        finish({ status: "error", error: completionFailureText(error, request.endpoint), inThinking: false });
      };
      const kind: ImagePromptKind = "retranslate";
      const start = (sent: Block) => {
        thisCompletion = startCompletionRun(
          blockCompletionArgs(sent, previous, request, kind),
          {
            show: (view) => {
              if (retranslation === thisCompletion)
                patchBlock(block.id, {
                  translation: view.answer,
                  thinking: view.thinking,
                  inThinking: view.inThinking,
                });
            },
            done: (text) => finish({ ...donePatch(block, text, request.terms), error: "" }),
            failed: fail,
            startFailed: fail,
          },
          frames,
        );
        retranslation = thisCompletion;
      };
      if (referencedPage(block.content) === null) {
        start(block);
        return;
      }
      // A page is drawn first; a load or clear meanwhile ends the re-translation before it starts.
      const thisLoad = loads;
      retranslation = PICTURE_PENDING;
      void sendable(block).then(
        (sent) => {
          if (thisLoad === loads && retranslation === PICTURE_PENDING) start(sent);
        },
        (failure: unknown) => {
          if (thisLoad !== loads || retranslation !== PICTURE_PENDING) return;
          retranslation = null;
          releaseSlot(holder);
          patchBlock(block.id, { status: "error", error: failureText(failure), inThinking: false });
          set({ retranslatingId: null });
        },
      );
    },

    exportDocument: async (format = "markdown") => {
      set({ exportMenuOpen: false });
      const { blocks, running } = get();
      if (blocks.length === 0 || running) return;
      const missing = missingBlocks(blocks).length;
      if (missing > 0) set({ exportChoice: { missing, total: blocks.length, format } });
      else await writeExport(format, null);
    },

    exportPartial: async (mode) => {
      const { running, exportChoice } = get();
      set({ exportChoice: null });
      if (exportChoice === null || running) return;
      await writeExport(exportChoice.format, mode);
    },
    dismissExport: () => set({ exportChoice: null }),
    openJob: (job) => {
      void abortEverything()?.();
      bringBack(job);
    },

    dispose: () => {
      const stopHost = abortEverything() ?? stopRunHost;
      loads += 1;
      void stopHost();
    },
  };
}
