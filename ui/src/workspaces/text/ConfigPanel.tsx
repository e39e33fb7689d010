// The configuration panel under the "配置" button: model, template, glossary
// and temperature, all held by the shared stores. The document workspace's
// menu shows the same controls with labels of its own.

import type { ReactNode } from "react";
import { useGlossaryStore, useModelStore, useSettingsStore, useTemplateStore } from "../../state";
import { glossarySelectors } from "../../state/glossaries/selectors";
import { currentService, modelSelectors } from "../../state/models/selectors";
import { settingsSelectors } from "../../state/settings/selectors";
import { resolveActiveTemplate } from "../../state/templates/resolveActiveTemplate";
import { templateSelectors } from "../../state/templates/selectors";
import { currentModelName } from "./labels";
import { useTranslation } from "../../i18n";
import { shownTemplateName } from "../../state/templates/shownName";

const SEPARATOR = "──────────";
const SEPARATOR_VALUE = "\u0000separator";
/** The value of the first entry of the template and glossary drop-downs: no choice (null). */
const NONE = "";

export function Section({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <fieldset className="fieldset">
      <legend className="fieldset-legend">{heading}</legend>
      {children}
    </fieldset>
  );
}

/** The model drop-down; the text workspace marks vision models and shows "无可见模型" when there are none. */
export function ModelSelect({ marked = true }: { marked?: boolean }) {
  const visible = useModelStore(modelSelectors.visibleModels);
  const currentModelId = useModelStore(modelSelectors.currentModelId);
  const setModel = useModelStore((s) => s.setModel);
  const { t } = useTranslation();
  return (
    <select className="select select-sm w-full" value={currentModelId ?? ""} onChange={(e) => setModel(e.target.value)}>
      {visible.length === 0
        ? marked && (
            <option disabled value="">
              {t("text.config.noVisibleModels")}
            </option>
          )
        : visible.map((model) => (
            <option key={model.id} value={model.id}>
              {marked ? `${model.name} ${model.config.isVision ? t("text.config.visionMark") : ""}` : model.name}
            </option>
          ))}
    </select>
  );
}

/** The template drop-down; its first entry reads `automatic` + " (" + the active template's name + ")". */
/** `automatic`: the catalogue key of the first entry's word. */
export function TemplateSelect({ automatic = "text.config.automatic" }: { automatic?: string }) {
  const { t } = useTranslation();
  const templates = useTemplateStore(templateSelectors.templates);
  const manualTemplateId = useTemplateStore(templateSelectors.manualTemplateId);
  const setManualTemplateId = useTemplateStore((s) => s.setManualTemplateId);
  const visible = useModelStore(modelSelectors.visibleModels);
  const currentModelId = useModelStore(modelSelectors.currentModelId);
  const active = resolveActiveTemplate(templates, manualTemplateId, currentModelName(visible, currentModelId));
  return (
    <select
      className="select select-sm w-full"
      value={manualTemplateId ?? NONE}
      onChange={(e) => setManualTemplateId(e.target.value === NONE ? null : e.target.value)}
    >
      <option value={NONE}>{`${t(automatic)} (${active ? shownTemplateName(active) : ""})`}</option>
      <option disabled value={SEPARATOR_VALUE}>
        {SEPARATOR}
      </option>
      {templates.map((template) => (
        <option key={template.id} value={template.id}>
          {shownTemplateName(template)}
        </option>
      ))}
    </select>
  );
}

export function GlossarySelect() {
  const glossaries = useGlossaryStore(glossarySelectors.glossaries);
  const activeGlossaryId = useGlossaryStore(glossarySelectors.activeGlossaryId);
  const setActiveGlossary = useGlossaryStore((s) => s.setActiveGlossary);
  const { t } = useTranslation();
  return (
    <select
      className="select select-sm w-full"
      value={activeGlossaryId ?? NONE}
      onChange={(e) => setActiveGlossary(e.target.value === NONE ? null : e.target.value)}
    >
      <option value={NONE}>{t("text.config.noGlossary")}</option>
      <option disabled value={SEPARATOR_VALUE}>
        {SEPARATOR}
      </option>
      {glossaries.map((glossary) => (
        <option key={glossary.id} value={glossary.id}>
          {t("text.config.glossaryTerms", {
            name: glossary.name,
            count: Array.isArray(glossary.terms) ? glossary.terms.length : 0,
          })}
        </option>
      ))}
    </select>
  );
}

export function TemperatureSlider() {
  const temperature = useSettingsStore(settingsSelectors.temperature);
  const topP = useSettingsStore(settingsSelectors.topP);
  const setParams = useSettingsStore((s) => s.setParams);
  return (
    <Section heading={`Temperature: ${temperature}`}>
      <input
        type="range"
        aria-label="Temperature"
        className="range range-xs range-primary"
        min={0}
        max={1}
        step={0.1}
        value={temperature}
        onChange={(e) => setParams(Number(e.target.value), topP)}
      />
    </Section>
  );
}

/** The configured service's name: "Ollama", "llama.cpp", ... or its address's host and port. */
export function useServiceName(): string {
  const endpoint = useSettingsStore(settingsSelectors.endpoint);
  return useModelStore((s) => currentService(s, endpoint).name);
}

export function ConfigPanel() {
  const serviceName = useServiceName();
  const { t } = useTranslation();
  return (
    <div className="absolute right-0 top-full z-20 mt-2 w-80 rounded-box border border-base-300 bg-base-100 p-4 shadow-xl">
      <Section heading={t("text.config.model", { service: serviceName })}>
        <ModelSelect />
      </Section>
      <Section heading={t("text.config.template")}>
        <TemplateSelect />
      </Section>
      <Section heading={t("text.config.glossary")}>
        <GlossarySelect />
      </Section>
      <TemperatureSlider />
    </div>
  );
}
