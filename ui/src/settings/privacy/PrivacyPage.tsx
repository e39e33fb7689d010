// The "隐私与网络" section: whether finished translations are kept, and
// whether the About page may ask the release server for a newer version on
// its own. Turning the history off deletes what is kept, so it is asked first.

import { useState } from "react";
import { createStore, useStore } from "zustand";
import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import { ConfirmDialog } from "../../shell/ConfirmDialog";

const createPrivacyPageStore = () =>
  createStore<{ askingHistoryOff: boolean; ask(asking: boolean): void }>()((set) => ({
    askingHistoryOff: false,
    ask: (askingHistoryOff) => set({ askingHistoryOff }),
  }));

function Toggle(props: { label: string; checked: boolean; onChange(checked: boolean): void; children: string }) {
  return (
    <label className="flex cursor-pointer items-start gap-3">
      <input
        type="checkbox"
        className="toggle toggle-primary mt-0.5"
        aria-label={props.label}
        checked={props.checked}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      <span className="flex flex-col gap-1">
        <span className="font-semibold">{props.label}</span>
        <span className="text-sm text-base-content/75">{props.children}</span>
      </span>
    </label>
  );
}

export function PrivacyPage() {
  const [page] = useState(createPrivacyPageStore);
  const asking = useStore(page, (s) => s.askingHistoryOff);
  const keepHistory = useSettingsStore(settingsSelectors.keepHistory);
  const kept = useSettingsStore((s) => s.history.length);
  const setKeepHistory = useSettingsStore((s) => s.setKeepHistory);
  const checkForUpdates = useSettingsStore(settingsSelectors.checkForUpdates);
  const setCheckForUpdates = useSettingsStore((s) => s.setCheckForUpdates);

  const changeKeepHistory = (keep: boolean) => {
    if (!keep && kept > 0) page.getState().ask(true);
    else setKeepHistory(keep);
  };
  const answer = (turnOff: boolean) => {
    if (turnOff) setKeepHistory(false);
    page.getState().ask(false);
  };

  return (
    <div className="flex flex-col gap-6">
      <section className="flex flex-col gap-3">
        <h3 className="text-lg font-bold">翻译历史</h3>
        <Toggle label="保存翻译历史" checked={keepHistory} onChange={changeKeepHistory}>
          {keepHistory
            ? `最近 20 条文本翻译保存在本机，仅您本人可读（当前 ${kept} 条）。可在文本翻译页的“历史”中查看、复制或删除。`
            : "不保存任何翻译。"}
        </Toggle>
      </section>
      <section className="flex flex-col gap-3">
        <h3 className="text-lg font-bold">网络</h3>
        <Toggle label="检查更新" checked={checkForUpdates} onChange={setCheckForUpdates}>
          {checkForUpdates
            ? "每次打开“关于”页面时向发布服务器查询新版本。"
            : "打开“关于”页面时不联网；只有点击那里的检查按钮时才查询新版本。"}
        </Toggle>
        <p className="text-sm text-base-content/75">
          除此之外，本程序只连接您在“模型管理”中配置的 AI 服务（获取模型列表和翻译）。
        </p>
      </section>
      <ConfirmDialog
        isOpen={asking}
        title="关闭翻译历史"
        message={`关闭后不再保存翻译，并删除已保存的 ${kept} 条历史记录。此操作无法撤销。`}
        confirmText="关闭并删除"
        isDanger
        onConfirm={() => answer(true)}
        onCancel={() => answer(false)}
        onClose={() => answer(false)}
      />
    </div>
  );
}
