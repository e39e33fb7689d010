// Which template a translation uses: the user's manual choice while it
// exists, else the one the model's name points to, else the default.

import { DEFAULT_TEMPLATE_ID, type PromptTemplate } from "./builtIns";

export function resolveActiveTemplate(
  templates: readonly PromptTemplate[],
  manualTemplateId: string | null,
  modelName: string,
): PromptTemplate | undefined {
  const byId = (id: string) => templates.find((t) => t.id === id);

  const manual = manualTemplateId ? byId(manualTemplateId) : undefined;
  if (manual) return manual;

  const name = modelName.toLowerCase();
  const mentionsHyMt = name.includes("hy-mt");
  if (name.includes("gemma") && !mentionsHyMt) {
    const gemma = byId("Gemma");
    if (gemma) return gemma;
  }
  if (mentionsHyMt) {
    const hyMt = byId("HY-MT");
    if (hyMt) return hyMt;
  }
  return byId(DEFAULT_TEMPLATE_ID) ?? templates[0];
}
