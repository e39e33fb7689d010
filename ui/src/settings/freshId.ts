// Identities made from the clock (milliseconds since 1970-01-01 UTC). Two
// made within one millisecond would collide, so a taken reading moves on to
// the next free millisecond.

export function freshClockId(prefix: string, nowMs: number, taken: (id: string) => boolean): string {
  let ms = nowMs;
  while (taken(`${prefix}${ms}`)) ms += 1;
  return `${prefix}${ms}`;
}
