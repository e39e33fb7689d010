// The window's own title bar (the window has no system one): drag regions,
// the tab switcher and the window buttons. Only the drag regions start a
// window move; the switcher and the buttons are outside them.

import { Copy, Minus, Square, X } from "lucide-react";
import type { MouseEvent } from "react";
import { useStore } from "zustand";
import { useTranslation } from "../i18n";
import { useSettingsStore } from "../state";
import { documentSelectors } from "../workspaces/document/selectors";
import { textSelectors } from "../workspaces/text/selectors";
import { documentWorkspaceStore, textWorkspaceStore } from "../workspaces/workspaceStores";
import { closeWindow } from "./CloseDialog";
import { shellSelectors, useShellStore, type TabId } from "./store";
import { TAB_IDS, TABS, tabElementId, VIEW_ELEMENT_ID } from "./tabs";
import { useTabList } from "./tabList";
import { windowCommands } from "./windowCommands";

function startDrag(event: MouseEvent) {
  if (event.button !== 0) return;
  void windowCommands.startDrag();
}

/**
 * A translation going on behind a tab: the document's blocks done of all, visible whichever tab is shown; the text's
 * a spinner, while another tab is shown. On the text tab its own Stop button and announcement say that it runs, and
 * the spinner would cost every streamed frame dear: it redraws the title bar at each frame, and the window's
 * drawing then repaints the whole span between it and the answer's lines, several times the lines alone.
 */
function RunMark({ tab, shown }: { tab: TabId; shown: boolean }) {
  const documentProgress = useStore(documentWorkspaceStore(), documentSelectors.runProgress);
  const textRunning = useStore(textWorkspaceStore(), textSelectors.translating);
  const { t } = useTranslation();
  if (tab === "doc" && documentProgress !== null)
    return (
      <span
        data-run-progress
        role="status"
        title={t("shell.titleBar.documentRunning")}
        className="pointer-events-none absolute -top-2 -right-2 badge badge-xs badge-secondary tabular-nums"
      >
        {documentProgress}
      </span>
    );
  if (tab === "chat" && textRunning && !shown)
    return (
      <span
        data-run-progress
        role="status"
        aria-label={t("shell.titleBar.textRunning")}
        className="pointer-events-none absolute -top-1 -right-1 loading loading-spinner loading-xs text-secondary"
      />
    );
  return null;
}

function TabSwitcher() {
  const activeTab = useShellStore(shellSelectors.activeTab);
  const setActiveTab = useShellStore((s) => s.setActiveTab);
  const { t } = useTranslation();
  const { onKeyDown, tabProps } = useTabList(TAB_IDS, activeTab, setActiveTab, "horizontal");
  return (
    <nav
      role="tablist"
      aria-label={t("a11y.tabs")}
      aria-orientation="horizontal"
      className="flex items-center gap-1 rounded-full bg-base-200 p-1"
      onKeyDown={onKeyDown}
    >
      {TABS.map(({ id, labelKey, icon: Icon }) => {
        const active = id === activeTab;
        return (
          // The mark sits beside the tab, so the tab's name stays its label.
          <span key={id} role="presentation" className="relative">
            <button
              type="button"
              role="tab"
              id={tabElementId(id)}
              aria-selected={active}
              aria-controls={VIEW_ELEMENT_ID}
              {...tabProps(id)}
              className={`btn btn-sm rounded-full border-none ${active ? "btn-primary shadow-sm" : "btn-ghost"}`}
              onClick={() => setActiveTab(id)}
            >
              <Icon aria-hidden="true" className="size-4" />
              {t(labelKey)}
            </button>
            <RunMark tab={id} shown={active} />
          </span>
        );
      })}
    </nav>
  );
}

function WindowButtons() {
  const isMaximized = useShellStore(shellSelectors.isMaximized);
  const setMaximized = useShellStore((s) => s.setMaximized);
  const { t } = useTranslation();
  const toggleMaximized = async () => {
    const next = await windowCommands.toggleMaximized();
    if (next !== null) setMaximized(next);
  };
  const plain = "btn btn-ghost btn-sm btn-square";
  return (
    <div className="flex items-center gap-1 pr-2">
      <button
        type="button"
        className={plain}
        aria-label={t("shell.titleBar.minimize")}
        onClick={() => void windowCommands.minimize()}
      >
        <Minus aria-hidden="true" className="size-4" />
      </button>
      <button
        type="button"
        className={plain}
        aria-label={isMaximized ? t("shell.titleBar.restore") : t("shell.titleBar.maximize")}
        onClick={() => void toggleMaximized()}
      >
        {isMaximized ? (
          <Copy aria-hidden="true" className="size-4" />
        ) : (
          <Square aria-hidden="true" className="size-3.5" />
        )}
      </button>
      <button
        type="button"
        className={`${plain} hover:bg-error hover:text-error-content`}
        aria-label={t("common.close")}
        onClick={() => closeWindow(useSettingsStore.getState().closeAction)}
      >
        <X aria-hidden="true" className="size-4" />
      </button>
    </div>
  );
}

export function TitleBar() {
  return (
    <header className="flex h-12 shrink-0 select-none items-center border-b border-base-300 bg-base-100">
      <div data-drag-region className="flex h-full items-center gap-2 pl-4 pr-2" onMouseDown={startDrag}>
        <img src="/icon.png" alt="" draggable={false} className="size-6 grayscale" />
        <span className="font-bold">Vellumbird</span>
      </div>
      <div data-drag-region className="h-full flex-1" onMouseDown={startDrag} />
      <TabSwitcher />
      <div data-drag-region className="h-full flex-1" onMouseDown={startDrag} />
      <WindowButtons />
    </header>
  );
}
