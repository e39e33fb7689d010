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
