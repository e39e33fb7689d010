// Heads and tails of a text counted in UTF-16 code units that never keep half
// of a surrogate pair: a lone half is not well-formed text, and the host
// refuses a request that carries one.

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** The first `count` code units, one fewer when the last would be the first half of a pair. */
export function headUnits(text: string, count: number): string {
  if (text.length <= count) return text;
  const end = count > 0 && isHighSurrogate(text.charCodeAt(count - 1)) ? count - 1 : count;
  return text.slice(0, end);
}

/** The last `count` code units, one fewer when the first would be the second half of a pair. */
export function tailUnits(text: string, count: number): string {
  if (text.length <= count) return text;
  const start = text.length - count;
  return text.slice(isLowSurrogate(text.charCodeAt(start)) ? start + 1 : start);
}
