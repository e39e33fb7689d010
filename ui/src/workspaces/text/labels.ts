// Texts the text workspace derives from the stores and its own state.

import { isRTLLanguage } from "../../state/languages/catalogue";
import type { ManagedModel } from "../../state/models/modelList";
import { t } from "../../i18n";

/** The name of the current model when it is visible; empty otherwise. */
export function currentModelName(visible: readonly ManagedModel[], currentModelId: string | null): string {
  return visible.find((model) => model.id === currentModelId)?.name ?? "";
}

/** library/qwen2:latest reads qwen2; an empty name asks for a model. */
export function modelLabel(name: string): string {
  if (name === "") return t("text.noModel");
  const short = name.slice(name.lastIndexOf("/") + 1).replace(":latest", "");
  return short === "" ? name : short;
}

const ARABIC_BLOCK = /[\u0600-\u06FF]/u;

/** Right to left for a right-to-left source, or for "auto" when the input holds Arabic script. */
export function inputDirection(sourceCode: string, input: string): "rtl" | "ltr" {
  if (isRTLLanguage(sourceCode)) return "rtl";
  return sourceCode === "auto" && ARABIC_BLOCK.test(input) ? "rtl" : "ltr";
}

export function outputDirection(targetCode: string): "rtl" | "ltr" {
  return isRTLLanguage(targetCode) ? "rtl" : "ltr";
}

/** The language tag read-aloud uses: "en" is spoken as American English. */
export function speechLanguage(targetCode: string): string {
  return targetCode === "en" ? "en-US" : targetCode;
}

export function counterText(input: string): string {
  return t("text.input.characters", { count: input.length });
}
