// The root view: title bar, the active tab's view, the close dialog, and the
// window theme. Refreshes the model list once at start. Only the active tab's
// view is drawn; the workspaces' stores live as long as the page, so what a
// workspace holds, and a running translation, survive visits to other tabs.

import { useEffect, useRef } from "react";
import { SettingsView } from "../settings/SettingsView";
import { useModelStore } from "../state";
import { DocumentWorkspace } from "../workspaces/document/DocumentWorkspace";
import { TextWorkspace } from "../workspaces/text/TextWorkspace";
import { CloseDialog } from "./CloseDialog";
import { ShortcutNotice } from "./ShortcutNotice";
import { TrayMissingNotice } from "./TrayMissingNotice";
import { shellSelectors, useShellStore, type TabId } from "./store";
import { tabElementId, VIEW_ELEMENT_ID } from "./tabs";
import { TitleBar } from "./TitleBar";
import { useInterfaceLanguage } from "./useInterfaceLanguage";
import { useWindowTheme } from "./useWindowTheme";

/** Where a view that has not been built yet would be: an empty pane. */
function EmptyView({ tab }: { tab: TabId }) {
  return <section data-view={tab} className="flex-1 bg-base-100" />;
}

function ActiveView() {
  const activeTab = useShellStore(shellSelectors.activeTab);
  // Keyed by the tab: a view is drawn afresh from its store at every visit.
  switch (activeTab) {
    case "chat":
      return <TextWorkspace key="chat" />;
    case "doc":
      return <DocumentWorkspace key="doc" />;
    case "settings":
      return <SettingsView key="settings" />;
    default:
      return <EmptyView key={activeTab} tab={activeTab} />;
  }
}

/** The shown view is the panel of the chosen tab. */
function TabPanel() {
  const activeTab = useShellStore(shellSelectors.activeTab);
  return (
    <div
      role="tabpanel"
      id={VIEW_ELEMENT_ID}
      aria-labelledby={tabElementId(activeTab)}
      className="flex min-h-0 flex-1 flex-col"
    >
      <ActiveView />
    </div>
  );
}

export function AppShell() {
  useWindowTheme();
  useInterfaceLanguage();
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void useModelStore.getState().fetchModels();
  }, []);

  return (
    <div className="h-full">
      <div className="flex h-full flex-col overflow-hidden rounded-xl border border-base-300 bg-base-100 text-base-content shadow-xl">
        <TitleBar />
        <main className="flex min-h-0 flex-1 flex-col">
          <ShortcutNotice />
          <TrayMissingNotice />
          <TabPanel />
        </main>
      </div>
      <CloseDialog />
    </div>
  );
}
