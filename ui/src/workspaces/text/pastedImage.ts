// Finding a pasted image. WebKitGTK leaves the paste event's clipboardData
// without images, so when the event carries neither an image nor text, the
// clipboard itself is read (still inside the paste handler).

/** The first image the paste event itself carries: a file, null without one, or "none" when it has no image item. */
export function imageFromPasteEvent(data: DataTransfer | null): Blob | null | "none" {
  const item = Array.from(data?.items ?? []).find((entry) => entry.type.includes("image"));
  if (!item) return "none";
  return item.getAsFile();
}

/** Whether the paste event carries text that a normal paste would insert. */
export function pasteCarriesText(data: DataTransfer | null): boolean {
  return (data?.getData("text/plain") ?? "") !== "";
}

/** The first image on the system clipboard: a blob, null when the item yields none, or "none" without image item. */
export async function imageFromClipboard(clipboard: Clipboard | undefined): Promise<Blob | null | "none"> {
  if (!clipboard || typeof clipboard.read !== "function") return "none";
  const items = await clipboard.read();
  for (const item of items) {
    const type = item.types.find((t) => t.includes("image"));
    if (type === undefined) continue;
    try {
      return await item.getType(type);
    } catch {
      return null;
    }
  }
  return "none";
}

export function readDataAddress(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("no data address"));
    reader.onerror = () => reject(reader.error ?? new Error("the image could not be read"));
    reader.readAsDataURL(blob);
  });
}
