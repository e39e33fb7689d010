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
  return (
    <select className="select select-sm w-full" value={currentModelId ?? ""} onChange={(e) => setModel(e.target.value)}>
      {visible.length === 0
        ? marked && (
            <option disabled value="">
              无可见模型
            </option>
          )
        : visible.map((model) => (
            <option key={model.id} value={model.id}>
              {marked ? `${model.name} ${model.config.isVision ? "(多模态)" : ""}` : model.name}
            </option>
          ))}
    </select>
  );
}

/** The template drop-down; its first entry reads `automatic` + " (" + the active template's name + ")". */
export function TemplateSelect({ automatic = "智能匹配" }: { automatic?: string }) {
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
      <option value={NONE}>{`${automatic} (${active?.name ?? ""})`}</option>
      <option disabled value={SEPARATOR_VALUE}>
        {SEPARATOR}
      </option>
      {templates.map((template) => (
        <option key={template.id} value={template.id}>
          {template.name}
        </option>
      ))}
    </select>
  );
}

export function GlossarySelect() {
  const glossaries = useGlossaryStore(glossarySelectors.glossaries);
  const activeGlossaryId = useGlossaryStore(glossarySelectors.activeGlossaryId);
  const setActiveGlossary = useGlossaryStore((s) => s.setActiveGlossary);
  return (
    <select
      className="select select-sm w-full"
      value={activeGlossaryId ?? NONE}
      onChange={(e) => setActiveGlossary(e.target.value === NONE ? null : e.target.value)}
    >
      <option value={NONE}>不使用术语库</option>
      <option disabled value={SEPARATOR_VALUE}>
        {SEPARATOR}
      </option>
      {glossaries.map((glossary) => (
        <option key={glossary.id} value={glossary.id}>
          {`${glossary.name} (${Array.isArray(glossary.terms) ? glossary.terms.length : 0} 词)`}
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
  return (
    <div className="absolute right-0 top-full z-20 mt-2 w-80 rounded-box border border-base-300 bg-base-100 p-4 shadow-xl">
      <Section heading={`运行模型 (${serviceName})`}>
        <ModelSelect />
      </Section>
      <Section heading="翻译提示词模版">
        <TemplateSelect />
      </Section>
      <Section heading="专业术语库">
        <GlossarySelect />
      </Section>
      <TemperatureSlider />
    </div>
  );
}
