// The text workspace's operations: a translation's start and stop, language
// detection, pasted images, copy and read-aloud. `dispose` ends whatever the
// view leaves running.

import { services } from "../../host/services";
import { speech } from "../../host/speech";
import { useModelStore, useSettingsStore } from "../../state";
import { startCompletionRun, type CompletionRun } from "../completionRun";
import { animationFrames, type FrameClock } from "../frames";
import { readServiceSettings } from "../serviceSettings";
import { isBlank } from "../whiteSpace";
import { afterDetection, detectionStep } from "./detection";
import type { TextWorkspaceData } from "./initialState";
import { speechLanguage } from "./labels";
import { readDataAddress } from "./pastedImage";
import { completionArgs } from "./request";

export const NO_VISION_MODEL = "未检测到多模态 (Vision) 模型，请先下载 Llava 或其他 Vision 模型";
export const COPIED_FOR_MS = 2000;

export interface TextWorkspaceActions {
  setInput(input: string): void;
  clearInput(): void;
  setSourceCode(code: string): void;
  setTargetCode(code: string): void;
  swapLanguages(): void;
  toggleConfig(): void;
  setReaderOpen(open: boolean): void;
  removeImage(): void;
  /** A pasted image: attached when a visible vision model exists, which becomes current. */
  attachImage(image: Blob): Promise<void>;
  /** What the 200 ms detection timer does when it fires. */
  detectSource(): void;
  /** The translate button: starts a translation, or stops the running one. */
  translate(): void;
  clearOutput(): void;
  copyOutput(): Promise<void>;
  readAloud(): Promise<void>;
  /** The view goes away: no translation outlives it. */
  dispose(): void;
}

export interface TextWorkspaceDeps {
  frames?: FrameClock;
  messageBox?: (text: string) => void;
}

const logFailure = (what: string) => (failure: unknown) => console.error(what, failure);

type SetTextWorkspace = (
  change: Partial<TextWorkspaceData> | ((state: TextWorkspaceData) => Partial<TextWorkspaceData>),
) => void;

export function textWorkspaceActions(
  set: SetTextWorkspace,
  get: () => TextWorkspaceData,
  { frames = animationFrames, messageBox = (t) => window.alert(t) }: TextWorkspaceDeps,
): TextWorkspaceActions {
  let run: CompletionRun | null = null;
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;

  const stopSpeaking = () => void speech.stop().catch(logFailure("[text] stopping speech failed:"));
  const stopCompletion = () => void services.stopAiCompletion().catch(logFailure("[text] stop_ai_completion failed:"));

  const stop = () => {
    run?.stop();
    run = null;
    stopCompletion();
    stopSpeaking();
    set({ translating: false });
  };

  const start = () => {
    const { input, image, sourceCode, targetCode } = get();
    if (isBlank(input) && image === null) return;
    set({ output: "", translating: true });
    const args = completionArgs({ input, image, sourceCode, targetCode, ...readServiceSettings() });
    const finish = () => {
      if (run === thisRun) run = null;
      set({ translating: false });
    };
    const thisRun: CompletionRun = startCompletionRun(
      args,
      {
        show: (output) => set({ output }),
        done: (answer) => {
          finish();
          if (input !== "" && answer !== "") useSettingsStore.getState().addHistory(input, answer);
        },
        failed: (error) => {
          finish();
          set((s) => ({ output: `${s.output}\n\n[Error: ${error}]` }));
        },
        startFailed: (failure) => {
          finish();
          set({ output: `Error: ${failure}` });
        },
      },
      frames,
    );
    run = thisRun;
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
    removeImage: () => set({ image: null }),
    attachImage: async (blob) => {
      const models = useModelStore.getState();
      const vision = models.getVisibleModels().find((model) => model.config.isVision);
      if (!vision) {
        messageBox(NO_VISION_MODEL);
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
    translate: () => (run ? stop() : start()),
    clearOutput: () => {
      set({ output: "" });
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
      stopCompletion();
    },
  };
}
