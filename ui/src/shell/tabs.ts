// The three tabs of the title bar, in order.

import { FileText, Languages, Settings, type LucideIcon } from "lucide-react";
import type { TabId } from "./store";

export interface Tab {
  readonly id: TabId;
  /** The tab's name in the catalogue. */
  readonly labelKey: string;
  readonly icon: LucideIcon;
}

export const TABS: readonly Tab[] = [
  { id: "chat", labelKey: "shell.tabs.chat", icon: Languages },
  { id: "doc", labelKey: "shell.tabs.doc", icon: FileText },
  { id: "settings", labelKey: "shell.tabs.settings", icon: Settings },
];

export const TAB_IDS: readonly TabId[] = TABS.map((tab) => tab.id);

/** The element ids that tie each tab to the view it shows. */
export const tabElementId = (id: TabId) => `tab-${id}`;
export const VIEW_ELEMENT_ID = "tab-view";
