// The three tabs of the title bar, in order.

import { FileText, Languages, Settings, type LucideIcon } from "lucide-react";
import type { TabId } from "./store";

export interface Tab {
  readonly id: TabId;
  readonly label: string;
  readonly icon: LucideIcon;
}

export const TABS: readonly Tab[] = [
  { id: "chat", label: "文本翻译", icon: Languages },
  { id: "doc", label: "文档翻译", icon: FileText },
  { id: "settings", label: "设置", icon: Settings },
];

export const TAB_IDS: readonly TabId[] = TABS.map((tab) => tab.id);

/** The element ids that tie each tab to the view it shows. */
export const tabElementId = (id: TabId) => `tab-${id}`;
export const VIEW_ELEMENT_ID = "tab-view";
