// The "models" section: the AI service's address and key, the model list's
// refresh, and each model's vision and visibility marks. Every value lives in
// the settings store or the model registry; the page keeps nothing.

import { Eye, EyeOff, Inbox, RefreshCw, Server, TriangleAlert } from "lucide-react";
import { useModelStore, useSettingsStore } from "../../state";
import { modelSelectors } from "../../state/models/selectors";
import { DEFAULT_API_KEY, DEFAULT_ENDPOINT } from "../../state/settings/initialState";
import { settingsSelectors } from "../../state/settings/selectors";
import { reduceThinkingEffect } from "../../state/models/serviceKind";
import { currentService, MAX_PARALLEL_REQUESTS, parallelRequests } from "../../state/models/selectors";
import { modelListProblem } from "../../workspaces/serviceProblem";
import { useTranslation } from "../../i18n";

export const ENDPOINT_PLACEHOLDER = `${DEFAULT_ENDPOINT} || https://api.openai.com/v1`;

/** A failed refresh: what happened and what to do, in words. */
function RefreshError({ error, endpoint }: { error: string; endpoint: string }) {
  const problem = modelListProblem(error, endpoint);
  useTranslation();
  return (
    <div className="mt-2 text-sm text-error">
      <p className="flex items-start gap-1">
        <TriangleAlert aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
        {problem.what}
      </p>
      <p>{problem.step}</p>
    </div>
  );
}

/** "Reduce thinking" of one model, with what it does for the configured service. */
function ThinkingSwitch({ id, effect }: { id: string; effect: string }) {
  const keepThinking = useModelStore(
    (s) => (Object.hasOwn(s.modelConfigs, id) ? s.modelConfigs[id] : undefined)?.keepThinking === true,
  );
  const toggleThinking = useModelStore((s) => s.toggleThinking);
  const { t } = useTranslation();
  return (
    <label className="flex cursor-pointer items-center gap-2 text-sm" title={effect}>
      <input
        type="checkbox"
        className="toggle toggle-sm toggle-primary"
        checked={!keepThinking}
        onChange={() => toggleThinking(id)}
      />
      {t("settings.models.reduceThinking")}
    </label>
  );
}
/** The document run's requests in flight, kept per service address. */
function ParallelRequestsField({ endpoint }: { endpoint: string }) {
  const count = useModelStore((s) => parallelRequests(s, endpoint));
  const setParallelRequests = useModelStore((s) => s.setParallelRequests);
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-1">
      <label className="flex flex-col gap-1">
        <span className="text-sm font-semibold">{t("settings.models.parallelRequests")}</span>
        <select
          className="select w-32"
          value={count}
          aria-describedby="parallel-requests-effect"
          onChange={(e) => setParallelRequests(endpoint, Number(e.target.value))}
        >
          {Array.from({ length: MAX_PARALLEL_REQUESTS }, (_, i) => i + 1).map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
      </label>
      <p id="parallel-requests-effect" className="text-xs text-base-content/75">
        {/* What the number does, and what it changes in a document's context. */}
        {t("settings.models.parallelRequestsEffect")}
      </p>
    </div>
  );
}

export const API_KEY_PLACEHOLDER = `${DEFAULT_API_KEY} || sk-proj-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx`;

function ServiceFields() {
  const endpoint = useSettingsStore(settingsSelectors.endpoint);
  const apiKey = useSettingsStore(settingsSelectors.apiKey);
  const setEndpoint = useSettingsStore((s) => s.setEndpoint);
  const setApiKey = useSettingsStore((s) => s.setApiKey);
  const isLoading = useModelStore(modelSelectors.isLoading);
  const error = useModelStore(modelSelectors.error);
  const fetchModels = useModelStore((s) => s.fetchModels);
  const { t } = useTranslation();

  return (
    <div className="card border border-base-300 bg-base-200/40">
      <div className="card-body gap-4">
        <label className="flex flex-col gap-1">
          <span className="text-sm font-semibold">{t("settings.models.endpoint")}</span>
          <input
            type="text"
            className="input w-full font-mono"
            value={endpoint}
            placeholder={ENDPOINT_PLACEHOLDER}
            aria-describedby="endpoint-form"
            onChange={(e) => setEndpoint(e.target.value)}
          />
        </label>
        <p id="endpoint-form" className="-mt-3 text-xs text-base-content/75">
          {/* Which form of address the field takes: the program adds /v1/... itself. */}
          {t("settings.models.endpointForm")}
        </p>
        <label className="flex flex-col gap-1">
          <span className="text-sm font-semibold">{t("settings.models.apiKey")}</span>
          <input
            type="password"
            className="input w-full font-mono"
            value={apiKey}
            placeholder={API_KEY_PLACEHOLDER}
            autoComplete="off"
            onChange={(e) => setApiKey(e.target.value)}
          />
        </label>
        <ParallelRequestsField endpoint={endpoint} />
        <div>
          <button type="button" className="btn btn-primary" disabled={isLoading} onClick={() => void fetchModels()}>
            {isLoading ? (
              <span className="loading loading-spinner loading-sm" aria-hidden="true" />
            ) : (
              <RefreshCw aria-hidden="true" className="size-4" />
            )}
            {t("settings.models.refresh")}
          </button>
          {error !== null && <RefreshError error={error} endpoint={endpoint} />}
        </div>
      </div>
    </div>
  );
}

function ModelRows() {
  const models = useModelStore(modelSelectors.managedModels);
  const endpoint = useSettingsStore(settingsSelectors.endpoint);
  const kind = useModelStore((s) => currentService(s, endpoint).kind);
  const effect = reduceThinkingEffect(kind, endpoint);
  const toggleVision = useModelStore((s) => s.toggleVision);
  const toggleVisibility = useModelStore((s) => s.toggleVisibility);
  const { t } = useTranslation();

  if (models.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 rounded-box border-2 border-dashed border-base-300 p-8 text-base-content/75">
        <Inbox aria-hidden="true" className="size-8 opacity-50" />
        <p>{t("settings.models.noModels")}</p>
      </div>
    );
  }
  return (
    <>
      <p data-thinking-effect="" className="text-sm text-base-content/75">
        {t("settings.models.thinkingEffect", { effect })}
      </p>
      <ul className="flex max-h-[50vh] flex-col gap-2 overflow-y-auto">
        {models.map((model) => {
          const hidden = model.config.isHidden === true;
          return (
            <li
              key={model.id}
              data-model={model.id}
              className="flex items-center gap-4 rounded-box border border-base-300 bg-base-100 px-4 py-3"
            >
              <span className="min-w-0 flex-1 truncate font-mono font-bold">{model.name}</span>
              <label className="flex cursor-pointer items-center gap-2 text-sm">
                <input
                  type="checkbox"
                  className="toggle toggle-sm toggle-primary"
                  checked={model.config.isVision === true}
                  onChange={() => toggleVision(model.id)}
                />
                {t("settings.models.vision")}
              </label>
              <ThinkingSwitch id={model.id} effect={effect} />
              <button
                type="button"
                className={`btn btn-sm btn-ghost gap-1 ${hidden ? "opacity-50" : "text-success"}`}
                onClick={() => toggleVisibility(model.id)}
              >
                {hidden ? (
                  <EyeOff aria-hidden="true" className="size-4" />
                ) : (
                  <Eye aria-hidden="true" className="size-4" />
                )}
                {hidden ? t("settings.models.hidden") : t("settings.models.visible")}
              </button>
            </li>
          );
        })}
      </ul>
    </>
  );
}

export function ModelSettingsPage() {
  const count = useModelStore((s) => modelSelectors.managedModels(s).length);
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <h3 className="flex items-center gap-2 text-lg font-bold">
        <Server aria-hidden="true" className="size-5" />
        {t("settings.models.heading")}
      </h3>
      <ServiceFields />
      <h3 className="text-lg font-bold">{t("settings.models.found", { count })}</h3>
      <ModelRows />
    </div>
  );
}
