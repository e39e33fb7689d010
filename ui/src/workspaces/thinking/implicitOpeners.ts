// The models seen to open their thinking block implicitly (their chat
// template writes "<think>", so only "</think>" arrives). The next completion
// of such a model is read as thinking until its closing tag. Kept for the
// session: a model's template does not change while the program runs.

const openers = new Set<string>();

export function opensImplicitly(model: string | null): boolean {
  return model !== null && openers.has(model);
}

export function rememberImplicitOpener(model: string | null): void {
  if (model !== null) openers.add(model);
}

/** For tests: forget every model. */
export function forgetImplicitOpeners(): void {
  openers.clear();
}
