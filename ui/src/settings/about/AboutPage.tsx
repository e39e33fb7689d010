// The "about" section: the product and its version, the update check (on
// every opening while the setting "检查更新" allows it, and on demand), the two
// cards and the footer.

import { AlertCircle, Check, CheckCircle2, Copy, Download, RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import { CONTACT_HANDLE, createAboutStore, type AboutStore } from "./store";

export const MAKER = { name: "The Vellumbird team", role: "开发与维护", organisation: "Vellumbird 开源项目" };

function UpdateArea({ about }: { about: AboutStore }) {
  const update = useStore(about, (s) => s.update);
  const status = useStore(about, (s) => s.status);
  const checking = useStore(about, (s) => s.checking);
  const autoCheck = useSettingsStore(settingsSelectors.checkForUpdates);
  if (update) {
    return (
      <div data-update="" className="flex w-full flex-col gap-3 rounded-box border border-primary bg-primary/10 p-4">
        <p className="font-bold text-primary">{`发现新版本 v${update.version}`}</p>
        <pre className="max-h-48 overflow-y-auto whitespace-pre-wrap break-words rounded bg-base-200 p-3 font-mono text-sm">
          {update.notes}
        </pre>
        <button type="button" className="btn btn-primary self-start" onClick={() => void about.getState().openUpdate()}>
          <Download aria-hidden="true" className="size-4" />
          立即更新
        </button>
      </div>
    );
  }
  return (
    <p data-status={status} className="flex h-6 items-center gap-1 text-sm">
      {status === "latest" && (
        <span className="flex items-center gap-1 text-success">
          <CheckCircle2 aria-hidden="true" className="size-4" />
          已是最新版本
        </span>
      )}
      {status === "idle" && !autoCheck && !checking && (
        <span className="text-base-content/75">
          自动检查更新已关闭（见“设置 › 隐私与网络”），点击上方按钮可手动检查
        </span>
      )}
      {status === "error" && (
        <span className="flex items-center gap-1 text-error">
          <AlertCircle aria-hidden="true" className="size-4" />
          检查更新失败
        </span>
      )}
    </p>
  );
}

function IntroCard() {
  const engines = ["Ollama", "vllm", "LM Studio"];
  return (
    <div className="card flex-1 border border-base-300 bg-base-100">
      <div className="card-body gap-3">
        <h4 className="card-title text-base">软件介绍</h4>
        <p className="text-sm leading-relaxed">
          <strong>Vellumbird</strong>
          是一款专为法律人、科研工作者及对数据隐私有极高要求的专业人士设计的本地化翻译工具。
        </p>
        <div className="divider my-0" />
        <p className="text-sm leading-relaxed">
          支持
          {engines.map((engine, i) => (
            <span key={engine}>
              {i > 0 && "、"}
              <span className="badge badge-sm badge-outline mx-0.5">{engine}</span>
            </span>
          ))}
          等本地大模型引擎。您的所有文档、翻译内容均在<strong>本地设备运行</strong>，从物理层面杜绝了商业秘密泄露风险。
        </p>
      </div>
    </div>
  );
}

function MakerCard({ about }: { about: AboutStore }) {
  const copied = useStore(about, (s) => s.copied);
  return (
    <div className="card flex-1 border border-base-300 bg-base-100">
      <div className="card-body gap-3">
        <h4 className="card-title text-base">制作者信息</h4>
        <div>
          <p className="text-xs text-base-content/75">开发者</p>
          <p className="flex items-center gap-2">
            <span className="font-bold">{MAKER.name}</span>
            <span className="badge badge-sm badge-primary">{MAKER.role}</span>
          </p>
          <p className="text-sm text-base-content/75">{MAKER.organisation}</p>
        </div>
        <div>
          <p className="text-xs text-base-content/75">联系方式 (WeChat)</p>
          <div className="flex items-center gap-2">
            <code className="rounded bg-base-200 px-2 py-1 font-mono">{CONTACT_HANDLE}</code>
            <button type="button" className="btn btn-xs" onClick={() => void about.getState().copyContact()}>
              {copied ? (
                <Check aria-hidden="true" className="size-3" />
              ) : (
                <Copy aria-hidden="true" className="size-3" />
              )}
              {copied ? "已复制" : "复制"}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}

export function AboutPage() {
  const [about] = useState(() => createAboutStore());
  const version = useStore(about, (s) => s.version);
  const checking = useStore(about, (s) => s.checking);

  useEffect(() => {
    void about.getState().open();
    return () => about.getState().dispose();
  }, [about]);

  return (
    <div className="flex flex-col items-center gap-6">
      <img src="/Vellumbird.png" alt="" className="size-24 rounded-3xl border border-base-300 shadow" />
      <h3 className="text-4xl font-black">Vellumbird</h3>
      <p className="flex items-center gap-2 text-base-content/75">
        <span data-version="">{`v${version}`}</span>
        <button
          type="button"
          className="btn btn-circle btn-ghost btn-xs"
          title="检查更新"
          aria-label="检查更新"
          disabled={checking}
          onClick={() => void about.getState().checkForUpdate(true)}
        >
          <RefreshCw aria-hidden="true" className={`size-3 ${checking ? "animate-spin" : ""}`} />
        </button>
      </p>
      <UpdateArea about={about} />
      <div className="flex w-full flex-col gap-4 md:flex-row">
        <IntroCard />
        <MakerCard about={about} />
      </div>
      <p className="text-xs text-base-content/75">{`© ${new Date().getFullYear()} ${MAKER.name}`}</p>
    </div>
  );
}
