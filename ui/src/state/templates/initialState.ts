// The prompt-template store's fields and defaults: the two built-ins and no manual choice.

import { BUILT_IN_TEMPLATES, type PromptTemplate } from "./builtIns";

export interface TemplateData {
  /** Built-ins first, then the user's templates in the order they were added. */
  templates: readonly PromptTemplate[];
  /** The template picked by hand in a workspace; null means automatic choice. */
  manualTemplateId: string | null;
}

export const initialTemplates: TemplateData = {
  templates: BUILT_IN_TEMPLATES,
  manualTemplateId: null,
};
