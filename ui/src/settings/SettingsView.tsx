// The view behind the "设置" tab: the section list on the left, the chosen
// section's page on the right. Each view starts on "models"; every choice,
// also of the section already shown, builds its page anew.

import { useState } from "react";
import { createStore, useStore } from "zustand";
import { AboutPage } from "./about/AboutPage";
import { AppearancePage } from "./appearance/AppearancePage";
import { GlossaryManagerPage } from "./glossaries/GlossaryManagerPage";
import { ModelSettingsPage } from "./models/ModelSettingsPage";
import { PrivacyPage } from "./privacy/PrivacyPage";
import { useTabList } from "../shell/tabList";
import { FIRST_SECTION, SECTION_IDS, SECTIONS, type SectionId } from "./sections";
import { ShortcutPage } from "./shortcut/ShortcutPage";
import { TemplateManagerPage } from "./templates/TemplateManagerPage";
import { useTranslation } from "../i18n";

interface SettingsViewState {
  section: SectionId;
  /** Counts the choices, so a page is keyed anew at each. */
  choice: number;
  choose(section: SectionId): void;
}

const createSettingsViewStore = () =>
  createStore<SettingsViewState>()((set) => ({
    section: FIRST_SECTION,
    choice: 0,
    choose: (section) => set((state) => ({ section, choice: state.choice + 1 })),
  }));

function SectionPage({ section }: { section: SectionId }) {
  switch (section) {
    case "models":
      return <ModelSettingsPage />;
    case "appearance":
      return <AppearancePage />;
    case "prompts":
      return <TemplateManagerPage />;
    case "glossary":
      return <GlossaryManagerPage />;
    case "shortcut":
      return <ShortcutPage />;
    case "privacy":
      return <PrivacyPage />;
    case "about":
      return <AboutPage />;
  }
}

export function SettingsView() {
  const [store] = useState(createSettingsViewStore);
  const section = useStore(store, (s) => s.section);
  const choice = useStore(store, (s) => s.choice);
  const choose = useStore(store, (s) => s.choose);
  const { onKeyDown, tabProps } = useTabList(SECTION_IDS, section, choose, "vertical");
  const { t } = useTranslation();

  return (
    <section data-view="settings" className="flex min-h-0 flex-1 bg-base-100">
      <nav className="flex w-56 shrink-0 flex-col gap-1 border-r border-base-300 bg-base-200/50 p-4">
        <h2 className="mb-3 px-2 text-xl font-bold">{t("settings.title")}</h2>
        <div
          role="tablist"
          aria-label={t("a11y.settingsSections")}
          aria-orientation="vertical"
          className="flex flex-col gap-1"
          onKeyDown={onKeyDown}
        >
          {SECTIONS.map(({ id, labelKey, icon: Icon }) => (
            <button
              key={id}
              type="button"
              role="tab"
              id={`settings-section-${id}`}
              aria-selected={id === section}
              aria-controls="settings-page"
              {...tabProps(id)}
              className={`btn justify-start gap-3 ${id === section ? "btn-primary" : "btn-ghost"}`}
              onClick={() => choose(id)}
            >
              <Icon aria-hidden="true" className="size-4" />
              {t(labelKey)}
            </button>
          ))}
        </div>
      </nav>
      {/* Keyed with the page: each chosen page starts at its top, not where the last one was scrolled. */}
      <div
        key={`${section}-${choice}`}
        role="tabpanel"
        id="settings-page"
        aria-labelledby={`settings-section-${section}`}
        className="min-w-0 flex-1 overflow-y-auto"
      >
        <div className="mx-auto max-w-4xl p-6">
          <SectionPage section={section} />
        </div>
      </div>
    </section>
  );
}
