// The "glossary" section: the glossary cards with export and deletion, the
// import, and the editor of one glossary's name and terms.

import { BookOpen, Download, Pencil, Plus, Save, Trash2, Upload, X } from "lucide-react";
import { useState, type MouseEvent } from "react";
import { useStore } from "zustand";
import { useGlossaryStore } from "../../state";
import type { Glossary } from "../../state/glossaries/initialState";
import { glossarySelectors } from "../../state/glossaries/selectors";
import { useTranslation } from "../../i18n";
import { ConfirmDialog } from "../../shell/ConfirmDialog";
import type { GlossaryFileForm } from "./glossaryFormats";
import { createGlossaryPageStore, type GlossaryPageStore } from "./store";

const EXPORT_FORMS: readonly GlossaryFileForm[] = ["json", "csv"];

function ExportMenu({ glossary, page }: { glossary: Glossary; page: GlossaryPageStore }) {
  const { t } = useTranslation();
  const exportAs = (event: MouseEvent<HTMLButtonElement>, form: GlossaryFileForm) => {
    event.currentTarget.closest("details")?.removeAttribute("open");
    void page.getState().exportGlossary(glossary, form);
  };
  return (
    <details className="dropdown dropdown-end">
      <summary
        className="btn btn-sm btn-ghost"
        aria-label={t("settings.glossaries.export")}
        title={t("settings.glossaries.export")}
      >
        <Download aria-hidden="true" className="size-4" />
      </summary>
      <ul className="menu dropdown-content z-10 w-28 rounded-box border border-base-300 bg-base-100 p-1 shadow">
        {EXPORT_FORMS.map((form) => (
          <li key={form}>
            {/* A file format's name reads the same in every language. */}
            <button type="button" onClick={(e) => exportAs(e, form)}>
              {form.toUpperCase()}
            </button>
          </li>
        ))}
      </ul>
    </details>
  );
}

function GlossaryCard({ glossary, page }: { glossary: Glossary; page: GlossaryPageStore }) {
  const { t } = useTranslation();
  const { edit, askDeletion } = page.getState();
  return (
    <div data-glossary={glossary.id} className="card border border-base-300 bg-base-100">
      <div className="card-body gap-3 p-4">
        <div className="flex items-start gap-2">
          <div className="min-w-0 flex-1">
            <h4 className="truncate font-bold">{glossary.name}</h4>
            <p className="text-sm text-base-content/75">
              {t("settings.glossaries.terms", { count: glossary.terms.length })}
            </p>
          </div>
          <ExportMenu glossary={glossary} page={page} />
        </div>
        <div className="card-actions justify-end">
          <button
            type="button"
            className="btn btn-sm btn-ghost text-error"
            aria-label={t("settings.glossaries.delete")}
            title={t("settings.glossaries.delete")}
            onClick={() => askDeletion(glossary.id)}
          >
            <Trash2 aria-hidden="true" className="size-4" />
          </button>
          <button
            type="button"
            className="btn btn-sm btn-ghost"
            aria-label={t("settings.glossaries.edit")}
            title={t("settings.glossaries.edit")}
            onClick={() => edit(glossary)}
          >
            <Pencil aria-hidden="true" className="size-4" />
          </button>
        </div>
      </div>
    </div>
  );
}

function Editor({ working, page }: { working: Glossary; page: GlossaryPageStore }) {
  const { t } = useTranslation();
  const newSrc = useStore(page, (s) => s.newSrc);
  const newTgt = useStore(page, (s) => s.newTgt);
  const { rename, setNewSrc, setNewTgt, addTerm, removeTerm, save, cancel } = page.getState();
  return (
    <div className="flex flex-col gap-4">
      <label className="flex flex-col gap-1">
        <span className="text-sm font-semibold">{t("settings.glossaries.name")}</span>
        <input type="text" className="input w-full" value={working.name} onChange={(e) => rename(e.target.value)} />
      </label>
      <div className="divider">{t("settings.glossaries.termList")}</div>
      <div className="flex gap-2">
        <input
          type="text"
          className="input flex-1"
          placeholder={t("settings.glossaries.source")}
          value={newSrc}
          onChange={(e) => setNewSrc(e.target.value)}
        />
        <input
          type="text"
          className="input flex-1"
          placeholder={t("settings.glossaries.target")}
          value={newTgt}
          onChange={(e) => setNewTgt(e.target.value)}
        />
        <button type="button" className="btn btn-primary" onClick={addTerm}>
          {t("settings.glossaries.add")}
        </button>
      </div>
      <ul className="flex max-h-80 flex-col gap-1 overflow-y-auto">
        {working.terms.map((term, index) => (
          <li
            // Terms may repeat: the position is the identity.
            key={index}
            data-term={index}
            className="flex items-center gap-2 rounded-box bg-base-200 px-3 py-2 text-sm"
          >
            <span className="min-w-0 flex-1 whitespace-pre-wrap break-words">{`${term.src} → ${term.tgt}`}</span>
            <button
              type="button"
              className="btn btn-xs btn-ghost btn-circle"
              aria-label={t("settings.glossaries.remove")}
              title={t("settings.glossaries.remove")}
              onClick={() => removeTerm(index)}
            >
              <X aria-hidden="true" className="size-3" />
            </button>
          </li>
        ))}
      </ul>
      <div className="flex justify-end gap-2">
        <button type="button" className="btn" onClick={cancel}>
          {t("common.cancel")}
        </button>
        <button type="button" className="btn btn-primary" onClick={save}>
          <Save aria-hidden="true" className="size-4" />
          {t("settings.glossaries.save")}
        </button>
      </div>
    </div>
  );
}

export function GlossaryManagerPage() {
  const { t } = useTranslation();
  const [page] = useState(() => createGlossaryPageStore());
  const working = useStore(page, (s) => s.working);
  const pendingDeletion = useStore(page, (s) => s.pendingDeletion);
  const glossaries = useGlossaryStore(glossarySelectors.glossaries);
  const { startNew, importGlossary, confirmDeletion, closeDeletion } = page.getState();

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap items-center gap-2">
        <h3 className="flex flex-1 items-center gap-2 text-lg font-bold">
          <BookOpen aria-hidden="true" className="size-5" />
          {t("settings.glossaries.heading")}
        </h3>
        <button type="button" className="btn btn-sm" onClick={() => void importGlossary()}>
          <Upload aria-hidden="true" className="size-4" />
          {t("settings.glossaries.import")}
        </button>
        <button type="button" className="btn btn-primary btn-sm" onClick={startNew}>
          <Plus aria-hidden="true" className="size-4" />
          {t("settings.glossaries.new")}
        </button>
      </div>
      {working ? (
        <Editor working={working} page={page} />
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          {glossaries.map((glossary) => (
            <GlossaryCard key={glossary.id} glossary={glossary} page={page} />
          ))}
        </div>
      )}
      <ConfirmDialog
        isOpen={pendingDeletion !== null}
        title={t("settings.glossaries.deleteTitle")}
        message={t("settings.glossaries.deleteMessage")}
        confirmText={t("settings.glossaries.confirmDelete")}
        isDanger
        onConfirm={confirmDeletion}
        onCancel={closeDeletion}
        onClose={closeDeletion}
      />
    </div>
  );
}
