// The document workspace's configuration menu: model, document background,
// template, glossary and temperature. All but the background live in the
// shared stores, so a choice holds in the text workspace as well.

import { useTranslation } from "../../i18n";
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
  const { t } = useTranslation();
  return (
    <textarea
      className="textarea textarea-sm h-24 w-full"
      placeholder={t("document.config.backgroundPlaceholder")}
      value={background}
      onChange={(event) => setBackground(event.target.value)}
    />
  );
}

/** What a run does at a failed block; stored with the settings. */
function FailurePolicySelect() {
  const policy = useSettingsStore(settingsSelectors.onBlockError);
  const setPolicy = useSettingsStore((s) => s.setOnBlockError);
  const { t } = useTranslation();
  return (
    <select
      className="select select-sm w-full"
      aria-label={t("document.config.onFailure")}
      value={policy}
      onChange={(event) => setPolicy(event.target.value === "continue" ? "continue" : "stop")}
    >
      <option value="stop">{t("document.config.onFailureStop")}</option>
      <option value="continue">{t("document.config.onFailureContinue")}</option>
    </select>
  );
}

export function ConfigMenu() {
  const serviceName = useServiceName();
  const { t } = useTranslation();
  return (
    <div className="absolute right-0 top-full z-20 mt-2 w-80 rounded-box border border-base-300 bg-base-100 p-4 shadow-xl">
      <Section heading={t("document.config.model", { service: serviceName })}>
        <ModelSelect marked={false} />
      </Section>
      <Section heading={t("document.config.background")}>
        <BackgroundField />
      </Section>
      <Section heading={t("document.config.template")}>
        <TemplateSelect automatic="document.config.automatic" />
      </Section>
      <Section heading={t("document.config.glossary")}>
        <GlossarySelect />
      </Section>
      <Section heading={t("document.config.onFailure")}>
        <FailurePolicySelect />
      </Section>
      <TemperatureSlider />
    </div>
  );
}
