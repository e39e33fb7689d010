// The host's failure texts put in the user's words: what happened, and the
// step that mends it. The host keeps its own texts (they are logged and
// tested as they are); only these sentences are shown. Pure.

import { t } from "../i18n";

export interface ServiceProblem {
  /** What is wrong, in one sentence. */
  readonly what: string;
  /** What the user does about it. */
  readonly step: string;
}

const notAnsweringStep = () => t("service.notAnsweringStep");
const addressStep = () => t("service.addressStep");

/** The endpoint as the user typed it, or a word for an empty one. */
function shownAddress(endpoint: string): string {
  const trimmed = endpoint.trim();
  return trimmed === "" ? t("service.emptyAddress") : trimmed;
}

function httpStatus(error: string): number | null {
  const match = /HTTP (\d{3})/u.exec(error);
  return match ? Number(match[1]) : null;
}

/** Why the model list could not be had, from the model registry's error text. */
export function modelListProblem(error: string, endpoint: string): ServiceProblem {
  const address = shownAddress(endpoint);
  if (error.includes("builder error")) {
    return { what: t("service.invalidAddress", { address }), step: addressStep() };
  }
  if (error.startsWith("无法连接 AI 服务")) {
    return { what: t("service.notAnswering", { address }), step: notAnsweringStep() };
  }
  const status = httpStatus(error);
  if (status === 401 || status === 403) {
    return { what: t("service.unauthorised", { address }), step: t("service.keyStep") };
  }
  if (status === 404) {
    return {
      what: t("service.noModelList", { address }),
      step: t("service.noModelListStep"),
    };
  }
  if (status !== null) {
    return { what: t("service.serviceError", { address, status }), step: t("service.serviceErrorStep") };
  }
  if (error.startsWith("解析模型列表失败")) {
    return {
      what: t("service.notAModelList", { address }),
      step: t("service.notAModelListStep"),
    };
  }
  return { what: t("service.unreachable", { address }), step: notAnsweringStep() };
}

/** No model to translate with: why, from the registry's state. */
export function noModelProblem(error: string | null, endpoint: string, modelCount: number): ServiceProblem {
  if (error !== null) return modelListProblem(error, endpoint);
  if (modelCount === 0) {
    return {
      what: t("service.noModels", { address: shownAddress(endpoint) }),
      step: t("service.noModelsStep"),
    };
  }
  return { what: t("service.noModelChosen"), step: t("service.noModelChosenStep") };
}

/**
 * A completion's failure text for the user: the service's own message where
 * it sent one ("API Error: ..."), words for a connection that failed, and
 * never a text of the host's argument checks.
 */
export function completionFailureText(error: string, endpoint: string): string {
  const address = shownAddress(endpoint);
  if (error.startsWith("error sending request")) {
    return t("service.sentence", { what: t("service.notAnswering", { address }), step: notAnsweringStep() });
  }
  if (error.startsWith("builder error"))
    return t("service.sentence", { what: t("service.invalidAddress", { address }), step: addressStep() });
  if (error.startsWith("invalid args")) return t("service.notSent");
  const status = httpStatus(error);
  if (status === 401 || status === 403) return t("service.refusedKey", { error, step: t("service.keyStep") });
  // The service's own message stays as it is; an English page says around it what happened and what to do.
  return t("service.failed", { error });
}
