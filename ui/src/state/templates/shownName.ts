// The name a template is shown by: a built-in's in the interface language,
// any other exactly as the user wrote it.

import { t } from "../../i18n";
import type { PromptTemplate } from "./builtIns";

export function shownTemplateName(template: PromptTemplate): string {
  return template.isBuiltIn ? t(`templates.builtIn.${template.id}`, { defaultValue: template.name }) : template.name;
}
