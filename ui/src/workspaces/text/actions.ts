// The text workspace's operations: a translation's start and stop, language
// detection, pasted images, copy and read-aloud. The store lives as long as
// the page, so a translation goes on while other tabs are shown. While a
// document run holds the host's one completion, starting asks the user to
// pause it first instead of ending it in silence.

import { services } from "../../host/services";
import { speech } from "../../host/speech";
import { useModelStore, useSettingsStore } from "../../state";
import { useShellStore } from "../../shell/store";
import { handTextToDocument } from "../document/handoff";
import { completionFailureText } from "../serviceProblem";
import { currentService } from "../../state/models/selectors";
import { longInput } from "./longInput";
import { SINGLE_COMPLETION, startCompletionRun, type CompletionChannel, type CompletionRun } from "../completionRun";
import { heldByOther, releaseSlot, takeSlot, type SlotHolder } from "../completionSlot";
import { afterNextPaint, animationFrames, type FrameClock } from "../frames";
import { readServiceSettings } from "../serviceSettings";
import { isBlank } from "../whiteSpace";
import { afterDetection, detectionStep } from "./detection";
import type { HistoryRecord } from "../../state/settings/initialState";
import type { TextWorkspaceData } from "./initialState";
import { speechLanguage } from "./labels";
import { readDataAddress } from "./pastedImage";
import { completionArgs } from "./request";
import { t } from "../../i18n";

export const noVisionModel = () => t("text.noVisionModel");
export const COPIED_FOR_MS = 2000;
/** The name the document workspace shows for a text handed over from here. */
export const LONG_TEXT_NAME = "长文本.txt";

export interface TextWorkspaceActions {
  setInput(input: string): void;
  clearInput(): void;
  setSourceCode(code: string): void;
  setTargetCode(code: string): void;
  swapLanguages(): void;
  toggleConfig(): void;
  setReaderOpen(open: boolean): void;
  setHistoryOpen(open: boolean): void;
  /** A history record back in the panes: its source as input, its translation as output. Not while translating. */
  openRecord(record: Pick<HistoryRecord, "src" | "tgt">): void;
  removeImage(): void;
  /** A pasted image: attached when a visible vision model exists, which becomes current. */
  attachImage(image: Blob): Promise<void>;
  /** What the 200 ms detection timer does when it fires. */
  detectSource(): void;
  /** The translate button: starts a translation, or stops the running one. */
  translate(): void;
  /** After the question: the document run is paused (stopped, to be continued there), then the text is translated. */
  pauseOtherAndTranslate(): Promise<void>;
  dismissPause(): void;
  /** After the long-input warning: sends the whole text as one request. */
  translateAnyway(): void;
  /** After the long-input warning: hands the text to the document workspace, to go block by block. */
  translateInBlocks(): void;
  dismissLongInput(): void;
  toggleThinking(): void;
  clearOutput(): void;
  copyOutput(): Promise<void>;
  readAloud(): Promise<void>;
  /** The store is dropped (the page goes, or a test ends): no translation outlives it. */
  dispose(): void;
}

export interface TextWorkspaceDeps {
  frames?: FrameClock;
  messageBox?: (text: string) => void;
  /** Resolves once the page has drawn what changed before the call. */
  afterPaint?: () => Promise<void>;
}

const logFailure = (what: string) => (failure: unknown) => console.error(what, failure);

type SetTextWorkspace = (
  change: Partial<TextWorkspaceData> | ((state: TextWorkspaceData) => Partial<TextWorkspaceData>),
) => void;

export function textWorkspaceActions(
  set: SetTextWorkspace,
  get: () => TextWorkspaceData,
  { frames = animationFrames, messageBox = (t) => window.alert(t), afterPaint = afterNextPaint }: TextWorkspaceDeps,
): TextWorkspaceActions {
  let run: CompletionRun | null = null;
  /** Whether the start the user is asked about still checks the input's length ("仍然整段发送" has passed it already). */
  let askedWithLengthCheck = true;
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;

  const stopSpeaking = () => void speech.stop().catch(logFailure("[text] stopping speech failed:"));
  const stopCompletion = () => services.stopAiCompletion().catch(logFailure("[text] stop_ai_completion failed:"));

  /** Resolves once the host has been told to stop. */
  const stop = () => {
    run?.stop();
    run = null;
    releaseSlot(holder);
    const stopped = stopCompletion();
    stopSpeaking();
    set({ translating: false, inThinking: false });
    return stopped;
  };

  /** What the document workspace's pause does: the stop of the translate button. */
  const holder: SlotHolder = {
    owner: "text",
    pause: async () => {
      if (run) await stop();
    },
  };

  const start = (checkLength: boolean) => {
    const { input, image, sourceCode, targetCode } = get();
    if (isBlank(input) && image === null) return;
    // Without a model nothing is sent; the toolbar says why.
    const service = readServiceSettings();
    if (service.model === null) return;
    if (heldByOther("text")) {
      askedWithLengthCheck = checkLength;
      set({ askingToPause: true });
      return;
    }
    const args = completionArgs({ input, image, sourceCode, targetCode, ...service });
    if (checkLength) {
      const models = useModelStore.getState();
      const { contextLength } = currentService(models, service.endpoint);
      const tooLong = longInput(args.payload.prompt, input, contextLength);
      if (tooLong !== null) {
        set({ longInput: tooLong });
        return;
      }
    }
    set({ translating: true, longInput: null });
    const finish = () => {
      if (run !== thisRun) return;
      run = null;
      releaseSlot(holder);
      set({ translating: false });
    };
    // The toolbar's change is drawn first, then the cleared pane, then the request goes out. In one task and one
    // frame, the button's change, the style and layout of taking a long answer off the pane, and the repaint of the
    // whole span between the button above and the pane below held the page for one long stretch; a fast service's
    // first pieces, arriving meanwhile, lengthened it with the answer's first frame. A run stopped before its pane is
    // cleared leaves the pane as it was, and one stopped before the request sends nothing.
    const current = () => run === thisRun;
    const channel: CompletionChannel = {
      ...SINGLE_COMPLETION,
      start: async (startArgs) => {
        await afterPaint();
        if (!current()) return undefined;
        set({ output: "", thinking: "", inThinking: false });
        await afterPaint();
        return current() ? SINGLE_COMPLETION.start(startArgs) : undefined;
      },
    };
    const thisRun: CompletionRun = startCompletionRun(
      args,
      {
        show: (view) => set({ output: view.answer, thinking: view.thinking, inThinking: view.inThinking }),
        done: (answer) => {
          finish();
          if (input !== "" && answer !== "") useSettingsStore.getState().addHistory(input, answer);
        },
        failed: (error) => {
          finish();
          const text = completionFailureText(error, service.endpoint);
          set((s) => ({ inThinking: false, output: `${s.output}\n\n[Error: ${text}]` }));
        },
        startFailed: (failure) => {
          finish();
          set({ inThinking: false, output: `Error: ${completionFailureText(failure, service.endpoint)}` });
        },
      },
      frames,
      channel,
    );
    run = thisRun;
    takeSlot(holder);
  };

  return {
    setInput: (input) => set({ input }),
    clearInput: () => set({ input: "" }),
    setSourceCode: (sourceCode) => set({ sourceCode }),
    setTargetCode: (targetCode) => set({ targetCode }),
    swapLanguages: () => {
      const { sourceCode, targetCode } = get();
      if (sourceCode !== "auto") set({ sourceCode: targetCode, targetCode: sourceCode });
    },
    toggleConfig: () => set((s) => ({ configOpen: !s.configOpen })),
    setReaderOpen: (readerOpen) => set({ readerOpen }),
    setHistoryOpen: (historyOpen) => set({ historyOpen }),
    openRecord: ({ src, tgt }) => {
      if (run) return;
      stopSpeaking();
      set({
        input: src,
        output: tgt,
        thinking: "",
        inThinking: false,
        image: null,
        longInput: null,
        historyOpen: false,
      });
    },
    removeImage: () => set({ image: null }),
    attachImage: async (blob) => {
      const models = useModelStore.getState();
      const vision = models.getVisibleModels().find((model) => model.config.isVision);
      if (!vision) {
        messageBox(noVisionModel());
        return;
      }
      if (models.currentModelId !== vision.id) models.setModel(vision.id);
      try {
        set({ image: await readDataAddress(blob) });
      } catch (failure) {
        console.error("[text] the pasted image could not be read:", failure);
      }
    },
    detectSource: () => {
      const { input, sourceCode } = get();
      const step = detectionStep(input, sourceCode);
      if (step === "reset") {
        if (sourceCode !== "auto") set({ sourceCode: "auto" });
        return;
      }
      if (step === "none") return;
      services.detectLang(input).then((answer) => {
        const next = afterDetection(answer, get().targetCode);
        if (next) set({ sourceCode: next.source, targetCode: next.target });
      }, logFailure("Lang detect error:"));
    },
    translate: () => (run ? void stop() : start(true)),
    pauseOtherAndTranslate: async () => {
      set({ askingToPause: false });
      await heldByOther("text")?.pause();
      if (!run) start(askedWithLengthCheck);
    },
    dismissPause: () => set({ askingToPause: false }),
    translateAnyway: () => {
      if (!run) start(false);
    },
    translateInBlocks: () => {
      const { input } = get();
      set({ longInput: null });
      handTextToDocument({ name: LONG_TEXT_NAME, text: input });
      useShellStore.getState().setActiveTab("doc");
    },
    dismissLongInput: () => set({ longInput: null }),
    toggleThinking: () => set((s) => ({ thinkingOpen: !s.thinkingOpen })),
    clearOutput: () => {
      set({ output: "", thinking: "", inThinking: false });
      stopSpeaking();
    },
    copyOutput: async () => {
      const { output } = get();
      if (output === "") return;
      try {
        await navigator.clipboard.writeText(output);
      } catch (failure) {
        console.error("[text] copying the output failed:", failure);
        return;
      }
      clearTimeout(copiedTimer);
      set({ copied: true });
      copiedTimer = setTimeout(() => set({ copied: false }), COPIED_FOR_MS);
    },
    readAloud: async () => {
      const { output, targetCode } = get();
      if (output === "") return;
      try {
        if (await speech.isSpeaking()) {
          await speech.stop();
          return;
        }
        await speech.speak(output, speechLanguage(targetCode));
      } catch (failure) {
        console.error("[text] reading aloud failed:", failure);
      }
    },
    dispose: () => {
      clearTimeout(copiedTimer);
      run?.stop();
      run = null;
      releaseSlot(holder);
      void stopCompletion();
    },
  };
}
