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
