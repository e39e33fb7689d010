// The sections of the settings view, in order.

import { BookOpen, Info, Keyboard, MessageSquare, Palette, Server, ShieldCheck, type LucideIcon } from "lucide-react";

export type SectionId = "models" | "appearance" | "prompts" | "glossary" | "shortcut" | "privacy" | "about";

export interface Section {
  readonly id: SectionId;
  /** The section's name in the catalogue. */
  readonly labelKey: string;
  readonly icon: LucideIcon;
}

export const SECTIONS: readonly Section[] = [
  { id: "models", labelKey: "settings.sections.models", icon: Server },
  { id: "appearance", labelKey: "settings.sections.appearance", icon: Palette },
  { id: "prompts", labelKey: "settings.sections.prompts", icon: MessageSquare },
  { id: "glossary", labelKey: "settings.sections.glossary", icon: BookOpen },
  { id: "shortcut", labelKey: "settings.sections.shortcut", icon: Keyboard },
  { id: "privacy", labelKey: "settings.sections.privacy", icon: ShieldCheck },
  { id: "about", labelKey: "settings.sections.about", icon: Info },
];

export const SECTION_IDS: readonly SectionId[] = SECTIONS.map((section) => section.id);

export const FIRST_SECTION: SectionId = "models";
