// Whether a text fits the model's context. Servers refuse a request over
// their limit or cut it silently, so the text workspace warns first. Tokens
// are estimated from characters on the safe side: a CJK character is about
// one token, other text about one token per four characters. The answer
// needs room too, about as much as the text it translates. Pure.

/** The context assumed when the service does not tell it: what local servers commonly start a model with. */
export const DEFAULT_CONTEXT_TOKENS = 4096;

const CJK = /[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]/u;

export function estimateTokens(text: string): number {
  let cjk = 0;
  let other = 0;
  for (const character of text) {
    if (CJK.test(character)) cjk += 1;
    else other += 1;
  }
  return cjk + Math.ceil(other / 4);
}

export interface LongInput {
  /** The request's estimate: the prompt, and an answer as long as the text. */
  readonly tokens: number;
  readonly contextTokens: number;
}

/** The estimate when `prompt` with an answer as long as `input` passes the context; null when it fits. */
export function longInput(prompt: string, input: string, contextLength: number | null): LongInput | null {
  const contextTokens = contextLength ?? DEFAULT_CONTEXT_TOKENS;
  const tokens = estimateTokens(prompt) + estimateTokens(input);
  return tokens > contextTokens ? { tokens, contextTokens } : null;
}
