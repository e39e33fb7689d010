// The input pane: pasted image preview, the text area with its paste and
// keyboard rules, the character counter and the clear button.

import { X } from "lucide-react";
import { useRef, type ClipboardEvent, type KeyboardEvent } from "react";
import { useTextWorkspace } from "./context";
import { counterText, inputDirection } from "./labels";
import { imageFromClipboard, imageFromPasteEvent, pasteCarriesText } from "./pastedImage";
import { textSelectors } from "./selectors";
import { useTranslation } from "../../i18n";

function ImagePreview() {
  const image = useTextWorkspace(textSelectors.image);
  const removeImage = useTextWorkspace((s) => s.removeImage);
  const { t } = useTranslation();
  if (image === null) return null;
  return (
    <div className="group/image relative mx-4 mt-4 w-fit">
      <img src={image} alt={t("text.input.pastedImage")} className="max-h-40 rounded-box border border-base-300" />
      <button
        type="button"
        aria-label={t("text.input.removeImage")}
        className="btn btn-circle btn-xs absolute -right-2 -top-2 opacity-0 group-hover/image:opacity-100 focus-visible:opacity-100"
        onClick={removeImage}
      >
        <X aria-hidden="true" className="size-3" />
      </button>
    </div>
  );
}

export function InputPane() {
  const input = useTextWorkspace(textSelectors.input);
  const sourceCode = useTextWorkspace(textSelectors.sourceCode);
  const setInput = useTextWorkspace((s) => s.setInput);
  const clearInput = useTextWorkspace((s) => s.clearInput);
  const translate = useTextWorkspace((s) => s.translate);
  const attachImage = useTextWorkspace((s) => s.attachImage);
  const { t } = useTranslation();
  const textArea = useRef<HTMLTextAreaElement>(null);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    translate();
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const carried = imageFromPasteEvent(event.clipboardData);
    if (carried !== "none") {
      event.preventDefault();
      if (carried) void attachImage(carried);
      return;
    }
    if (pasteCarriesText(event.clipboardData)) return;
    // WebKitGTK: an image on the clipboard is only reachable through the clipboard itself.
    event.preventDefault();
    imageFromClipboard(navigator.clipboard).then(
      (image) => {
        if (image !== "none" && image !== null) void attachImage(image);
      },
      (failure: unknown) => console.warn("[text] the clipboard could not be read:", failure),
    );
  };

  return (
    <section className="group/input relative flex min-h-0 flex-1 flex-col">
      <ImagePreview />
      <textarea
        ref={textArea}
        autoFocus
        aria-label={t("a11y.sourceText")}
        className="min-h-0 flex-1 resize-none bg-transparent p-4 text-lg leading-relaxed outline-none"
        placeholder={t("text.input.placeholder")}
        dir={inputDirection(sourceCode, input)}
        value={input}
        onChange={(event) => setInput(event.target.value)}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
      />
      <div className="px-4 pb-2 text-xs text-base-content/75">{counterText(input)}</div>
      {input !== "" && (
        <button
          type="button"
          aria-label={t("text.input.clear")}
          className="btn btn-ghost btn-xs btn-circle absolute right-3 top-3 opacity-0 group-hover/input:opacity-100 focus-visible:opacity-100"
          onClick={() => {
            clearInput();
            textArea.current?.focus();
          }}
        >
          <X aria-hidden="true" className="size-4" />
        </button>
      )}
    </section>
  );
}
