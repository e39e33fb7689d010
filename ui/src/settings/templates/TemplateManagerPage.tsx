// The "prompts" section: the template list, the editor with its placeholder
// buttons and live preview, and the deletion confirmation.

import { Pencil, Plus, Trash2 } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { useTemplateStore } from "../../state";
import type { PromptTemplate } from "../../state/templates/builtIns";
import { templateSelectors } from "../../state/templates/selectors";
import { shownTemplateName } from "../../state/templates/shownName";
import { useTranslation } from "../../i18n";
import { ConfirmDialog } from "../../shell/ConfirmDialog";
import { PLACEHOLDERS, insertAtSelection, previewTemplate } from "./placeholders";
import { createTemplatePageStore, type TemplatePageStore } from "./store";

function TemplateCard({ template, page }: { template: PromptTemplate; page: TemplatePageStore }) {
  const { t } = useTranslation();
  const { edit, askDeletion } = page.getState();
  return (
    <div data-template={template.id} className="card border border-base-300 bg-base-100">
      <div className="card-body gap-2 p-4">
        <div className="flex items-center gap-2">
          <h4 className="min-w-0 flex-1 truncate font-bold">{shownTemplateName(template)}</h4>
          {template.isBuiltIn && (
            <span className="badge badge-sm badge-neutral">{t("settings.templates.builtIn")}</span>
          )}
        </div>
        <pre className="line-clamp-3 whitespace-pre-wrap break-words font-mono text-xs text-base-content/75">
          {template.template}
        </pre>
        <div className="card-actions justify-end">
          <button
            type="button"
            className="btn btn-sm btn-ghost"
            aria-label={t("settings.templates.edit")}
            title={t("settings.templates.edit")}
            onClick={() => edit(template)}
          >
            <Pencil aria-hidden="true" className="size-4" />
          </button>
          {!template.isBuiltIn && (
            <button
              type="button"
              className="btn btn-sm btn-ghost text-error"
              aria-label={t("settings.templates.delete")}
              title={t("settings.templates.delete")}
              onClick={() => askDeletion(template.id)}
            >
              <Trash2 aria-hidden="true" className="size-4" />
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

function Editor({ working, page }: { working: PromptTemplate; page: TemplatePageStore }) {
  const { t } = useTranslation();
  const { changeWorking, save, cancel } = page.getState();
  const area = useRef<HTMLTextAreaElement>(null);
  // Where the cursor goes once the inserted placeholder is on screen.
  const pendingCursor = useRef<number | null>(null);

  useLayoutEffect(() => {
    const cursor = pendingCursor.current;
    if (cursor === null || !area.current) return;
    pendingCursor.current = null;
    area.current.focus();
    area.current.setSelectionRange(cursor, cursor);
  }, [working.template]);

  const insert = (placeholder: string) => {
    const element = area.current;
    const start = element?.selectionStart ?? working.template.length;
    const end = element?.selectionEnd ?? start;
    const result = insertAtSelection(working.template, start, end, placeholder);
    pendingCursor.current = result.cursor;
    changeWorking({ template: result.text });
  };

  return (
    <div className="grid gap-6 md:grid-cols-3">
      <div className="flex flex-col gap-3 md:col-span-2">
        <label className="flex flex-col gap-1">
          <span className="text-sm font-semibold">{t("settings.templates.name")}</span>
          <input
            type="text"
            className="input w-full"
            value={working.name}
            readOnly={working.isBuiltIn}
            onChange={(e) => changeWorking({ name: e.target.value })}
          />
        </label>
        <label className="flex flex-col gap-1">
          <span className="text-sm font-semibold">{t("settings.templates.content")}</span>
          <textarea
            ref={area}
            className="textarea h-72 w-full font-mono text-sm"
            value={working.template}
            readOnly={working.isBuiltIn}
            onChange={(e) => changeWorking({ template: e.target.value })}
          />
        </label>
        {!working.isBuiltIn && (
          <div className="flex flex-wrap gap-2">
            {PLACEHOLDERS.map((placeholder) => (
              <button
                key={placeholder}
                type="button"
                className="btn btn-xs btn-outline font-mono"
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => insert(placeholder)}
              >
                {placeholder}
              </button>
            ))}
          </div>
        )}
      </div>
      <div className="flex flex-col gap-3">
        <span className="text-sm font-semibold">{t("settings.templates.preview")}</span>
        <div
          data-preview=""
          className="max-h-72 min-h-32 overflow-y-auto whitespace-pre-wrap break-words rounded-box border border-base-300 bg-base-200 p-3 text-sm"
        >
          {previewTemplate(working.template)}
        </div>
        <button type="button" className="btn btn-primary" onClick={save}>
          {working.isBuiltIn ? t("settings.templates.saveAsNew") : t("settings.templates.save")}
        </button>
        <button type="button" className="btn" onClick={cancel}>
          {t("common.cancel")}
        </button>
      </div>
    </div>
  );
}

export function TemplateManagerPage() {
  const { t } = useTranslation();
  const [page] = useState(() => createTemplatePageStore());
  const working = useStore(page, (s) => s.working);
  const pendingDeletion = useStore(page, (s) => s.pendingDeletion);
  const templates = useTemplateStore(templateSelectors.templates);
  const { startNew, confirmDeletion, closeDeletion } = page.getState();

  return (
    <div className="flex flex-col gap-6">
      <div className="flex items-center justify-between">
        <h3 className="text-lg font-bold">{t("settings.templates.heading")}</h3>
        <button type="button" className="btn btn-primary btn-sm" onClick={startNew}>
          <Plus aria-hidden="true" className="size-4" />
          {t("settings.templates.new")}
        </button>
      </div>
      {working ? (
        <Editor working={working} page={page} />
      ) : (
        <div className="grid grid-cols-2 gap-4">
          {templates.map((template) => (
            <TemplateCard key={template.id} template={template} page={page} />
          ))}
        </div>
      )}
      <ConfirmDialog
        isOpen={pendingDeletion !== null}
        title={t("settings.templates.deleteTitle")}
        message={t("settings.templates.deleteMessage")}
        confirmText={t("settings.templates.confirmDelete")}
        isDanger
        onConfirm={confirmDeletion}
        onCancel={closeDeletion}
        onClose={closeDeletion}
      />
    </div>
  );
}
