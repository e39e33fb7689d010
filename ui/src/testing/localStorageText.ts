/** Every text in local storage, keys and values: a test looks for a secret in it. */
export function localStorageText(): string {
  const parts: string[] = [];
  for (let i = 0; i < localStorage.length; i += 1) {
    const key = localStorage.key(i);
    if (key !== null) parts.push(key, localStorage.getItem(key) ?? "");
  }
  return parts.join("\n");
}
