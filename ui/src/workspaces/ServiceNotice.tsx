// What stands in the way of translating, in the user's words: the service
// does not answer, or no model is loaded. With the step to take and a link
// to the model settings page. Shown in both workspaces.

import { TriangleAlert } from "lucide-react";
import { useShellStore } from "../shell/store";
import { useModelStore, useSettingsStore } from "../state";
import { modelSelectors } from "../state/models/selectors";
import { settingsSelectors } from "../state/settings/selectors";
import { modelListProblem, noModelProblem, type ServiceProblem } from "./serviceProblem";
import { useTranslation } from "../i18n";

/** The problem to show now, or null when translating can go ahead. */
export function useServiceProblem(): ServiceProblem | null {
  const error = useModelStore(modelSelectors.error);
  const currentModelId = useModelStore(modelSelectors.currentModelId);
  const count = useModelStore((s) => modelSelectors.visibleModels(s).length);
  const endpoint = useSettingsStore(settingsSelectors.endpoint);
  if (currentModelId === null) return noModelProblem(error, endpoint, count);
  // A model from an earlier session is still chosen; the service may be back by the time it is used.
  return error === null ? null : modelListProblem(error, endpoint);
}

export function ServiceNotice() {
  const problem = useServiceProblem();
  const openSettings = useShellStore((s) => s.setActiveTab);
  const { t } = useTranslation();
  if (problem === null) return null;
  return (
    <div role="alert" data-notice="service" className="alert alert-warning alert-soft m-3 items-start text-sm">
      <TriangleAlert aria-hidden="true" className="size-5 shrink-0" />
      <div className="flex flex-col gap-1">
        <p className="font-semibold">{problem.what}</p>
        <p>{problem.step}</p>
      </div>
      <button type="button" className="btn btn-sm" onClick={() => openSettings("settings")}>
        {t("service.openSettings")}
      </button>
    </div>
  );
}
