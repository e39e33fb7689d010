// The sections of the settings view, in order.

import { BookOpen, Info, Keyboard, MessageSquare, Palette, Server, ShieldCheck, type LucideIcon } from "lucide-react";

export type SectionId = "models" | "appearance" | "prompts" | "glossary" | "shortcut" | "privacy" | "about";

export interface Section {
  readonly id: SectionId;
  readonly label: string;
  readonly icon: LucideIcon;
}

export const SECTIONS: readonly Section[] = [
  { id: "models", label: "模型管理", icon: Server },
  { id: "appearance", label: "外观主题", icon: Palette },
  { id: "prompts", label: "提示词管理", icon: MessageSquare },
  { id: "glossary", label: "术语库管理", icon: BookOpen },
  { id: "shortcut", label: "桌面", icon: Keyboard },
  { id: "privacy", label: "隐私与网络", icon: ShieldCheck },
  { id: "about", label: "关于", icon: Info },
];

export const SECTION_IDS: readonly SectionId[] = SECTIONS.map((section) => section.id);

export const FIRST_SECTION: SectionId = "models";
