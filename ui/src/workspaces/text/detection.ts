// The source-language detection rules of the text workspace: what the 200 ms
// timer does when it fires, and what a detection answer changes.

import { AUTO_DETECT } from "../../state/languages/catalogue";
import { isBlank } from "../whiteSpace";

export const DETECTION_DELAY_MS = 200;
export const SIMPLIFIED_CHINESE = "zh-Hans";
export const ENGLISH = "en";

/** "reset": the source becomes "auto"; "detect": ask the host; "none": nothing happens. */
export type DetectionStep = "reset" | "detect" | "none";

export function detectionStep(input: string, sourceCode: string): DetectionStep {
  if (isBlank(input)) return "reset";
  if (input.length < 2) return "none";
  return sourceCode === AUTO_DETECT ? "detect" : "none";
}

export interface LanguagePair {
  readonly source: string;
  readonly target: string;
}

/**
 * The languages after a detection answer, or null when the answer changes
 * nothing. A detected source equal to the target moves the target away:
 * to English for Simplified Chinese, to Simplified Chinese otherwise.
 */
export function afterDetection(answer: unknown, target: string): LanguagePair | null {
  if (typeof answer !== "string" || answer === "" || answer === AUTO_DETECT) return null;
  if (answer !== target) return { source: answer, target };
  return { source: answer, target: answer === SIMPLIFIED_CHINESE ? ENGLISH : SIMPLIFIED_CHINESE };
}
