// Source drop-down, swap button, target drop-down.

import { ArrowLeftRight } from "lucide-react";
import { languageOptions, type LanguageOption, type LanguageRole } from "../../state/languages/languageOptions";
import { useTextWorkspace } from "./context";
import { textSelectors } from "./selectors";
import { useTranslation } from "../../i18n";

/** The catalogue's languages for `role`, named in the interface language (the document workspace uses it too). */
export function useLanguageOptions(role: LanguageRole): readonly LanguageOption[] {
  const { i18n } = useTranslation();
  return languageOptions(role, i18n.language === "en" ? "en" : "zh-CN");
}

/** A language drop-down of the catalogue (the document workspace uses it too). */
export function LanguageSelect(props: {
  label: string;
  options: readonly LanguageOption[];
  value: string;
  onChange(code: string): void;
  className?: string;
}) {
  return (
    <select
      aria-label={props.label}
      className={`select select-sm w-40 ${props.className ?? ""}`}
      value={props.value}
      onChange={(event) => props.onChange(event.target.value)}
    >
      {props.options.map((option) => (
        <option key={option.value} value={option.value} disabled={option.disabled}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

export function LanguageBar() {
  const sourceCode = useTextWorkspace(textSelectors.sourceCode);
  const targetCode = useTextWorkspace(textSelectors.targetCode);
  const setSourceCode = useTextWorkspace((s) => s.setSourceCode);
  const setTargetCode = useTextWorkspace((s) => s.setTargetCode);
  const swapLanguages = useTextWorkspace((s) => s.swapLanguages);
  const detected = sourceCode !== "auto";
  const { t } = useTranslation();
  const sourceOptions = useLanguageOptions("source");
  const targetOptions = useLanguageOptions("target");
  return (
    <div className="flex items-center gap-1">
      <LanguageSelect
        label={t("text.languages.source")}
        options={sourceOptions}
        value={sourceCode}
        onChange={setSourceCode}
        className={detected ? "font-bold text-primary" : ""}
      />
      <button
        type="button"
        className="btn btn-ghost btn-sm btn-square"
        aria-label={t("text.languages.swap")}
        disabled={!detected}
        onClick={swapLanguages}
      >
        <ArrowLeftRight aria-hidden="true" className="size-4" />
      </button>
      <LanguageSelect
        label={t("text.languages.target")}
        options={targetOptions}
        value={targetCode}
        onChange={setTargetCode}
      />
    </div>
  );
}
