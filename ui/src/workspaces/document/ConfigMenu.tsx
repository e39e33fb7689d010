// The document workspace's configuration menu: model, document background,
// template, glossary and temperature. All but the background live in the
// shared stores, so a choice holds in the text workspace as well.

import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import {
  GlossarySelect,
  ModelSelect,
  Section,
  TemperatureSlider,
  TemplateSelect,
  useServiceName,
} from "../text/ConfigPanel";
import { useDocumentWorkspace } from "./context";
import { documentSelectors } from "./selectors";

function BackgroundField() {
  const background = useDocumentWorkspace(documentSelectors.background);
  const setBackground = useDocumentWorkspace((s) => s.setBackground);
  return (
    <textarea
      className="textarea textarea-sm h-24 w-full"
      placeholder="例如：这是一份医疗合同，请确保术语专业..."
      value={background}
      onChange={(event) => setBackground(event.target.value)}
    />
  );
}

/** What a run does at a failed block; stored with the settings. */
function FailurePolicySelect() {
  const policy = useSettingsStore(settingsSelectors.onBlockError);
  const setPolicy = useSettingsStore((s) => s.setOnBlockError);
  return (
    <select
      className="select select-sm w-full"
      aria-label="某段失败时"
      value={policy}
      onChange={(event) => setPolicy(event.target.value === "continue" ? "continue" : "stop")}
    >
      <option value="stop">停在这一段（默认）</option>
      <option value="continue">标记这一段，接着翻译下一段</option>
    </select>
  );
}

export function ConfigMenu() {
  const serviceName = useServiceName();
  return (
    <div className="absolute right-0 top-full z-20 mt-2 w-80 rounded-box border border-base-300 bg-base-100 p-4 shadow-xl">
      <Section heading={`运行模型 (${serviceName})`}>
        <ModelSelect marked={false} />
      </Section>
      <Section heading="文档背景">
        <BackgroundField />
      </Section>
      <Section heading="提示词模版">
        <TemplateSelect automatic="document.config.automatic" />
      </Section>
      <Section heading="术语库">
        <GlossarySelect />
      </Section>
      <Section heading="某段失败时">
        <FailurePolicySelect />
      </Section>
      <TemperatureSlider />
    </div>
  );
}
