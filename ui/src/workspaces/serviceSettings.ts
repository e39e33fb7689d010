// What every completion request carries besides its prompt and image: the
// active template, the glossary terms, the model, the service and the sampling
// parameters. Both workspaces read them from the stores at the moment a
// translation starts and build the `stream_ai_completion` arguments here.

import type { CompletionArgs, ThinkingFields } from "../host/commands";
import { useGlossaryStore, useModelStore, useSettingsStore, useTemplateStore } from "../state";
import type { GlossaryTerm } from "../state/glossaries/initialState";
import { apiKeyForHost } from "../state/settings/secretKey";
import type { PromptTemplate } from "../state/templates/builtIns";
import { resolveActiveTemplate } from "../state/templates/resolveActiveTemplate";
import { currentService } from "../state/models/selectors";
import { currentModelName } from "./text/labels";

export interface ServiceSettings {
  readonly activeTemplate: PromptTemplate | undefined;
  readonly terms: readonly GlossaryTerm[];
  readonly model: string | null;
  readonly endpoint: string;
  /** Null for the empty key. */
  readonly apiKey: string | null;
  readonly temperature: number;
  readonly top_p: number;
  /** The fields that ask the model to think less; absent or null to send none. */
  readonly thinking?: ThinkingFields | null;
}

/** The service settings as the stores hold them now. */
export function readServiceSettings(): ServiceSettings {
  const settings = useSettingsStore.getState();
  const models = useModelStore.getState();
  const templates = useTemplateStore.getState();
  const modelName = currentModelName(models.getVisibleModels(), models.currentModelId);
  const service = currentService(models, settings.ollamaEndpoint);
  return {
    activeTemplate: resolveActiveTemplate(templates.templates, templates.manualTemplateId, modelName),
    terms: useGlossaryStore.getState().getActiveTerms(),
    model: models.currentModelId,
    endpoint: settings.ollamaEndpoint,
    apiKey: apiKeyForHost(settings.apiKey),
    temperature: settings.temperature,
    top_p: settings.top_p,
    thinking: service.thinking,
  };
}

/** The active template's text, or "{{text}}" when there is none or it is empty. */
export function templateText(active: PromptTemplate | undefined): string {
  return active?.template ? active.template : "{{text}}";
}

/** The Base64 content of a data address: the part after its comma. */
function dataAddressContent(dataAddress: string): string {
  return dataAddress.slice(dataAddress.indexOf(",") + 1);
}

/** The arguments of `stream_ai_completion`: `prompt`, and the image's content when there is one. */
export function completionRequest(settings: ServiceSettings, prompt: string, image: string | null): CompletionArgs {
  return {
    endpoint: settings.endpoint,
    apiKey: settings.apiKey,
    payload: {
      model: settings.model,
      prompt,
      stream: true,
      images: image === null ? null : [dataAddressContent(image)],
      options: { temperature: settings.temperature, top_p: settings.top_p },
      ...(settings.thinking ? { thinking: settings.thinking } : {}),
    },
  };
}
