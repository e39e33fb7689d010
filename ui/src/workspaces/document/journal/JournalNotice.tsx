// A journal that could not be written or given back, said above the blocks.

import { useJournalView } from "./journalStore";
import { useTranslation } from "../../../i18n";

export function JournalNotice() {
  const notice = useJournalView((s) => s.notice);
  const setNotice = useJournalView((s) => s.setNotice);
  const { t } = useTranslation();
  if (notice === null) return null;
  return (
    <div role="alert" data-notice="journal" className="alert alert-warning alert-soft m-3 mb-0 text-sm">
      <span>{notice}</span>
      <button type="button" className="btn btn-sm" onClick={() => setNotice(null)}>
        {t("common.gotIt")}
      </button>
    </div>
  );
}
