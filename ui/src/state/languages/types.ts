/** One language of the catalogue. Codes are compared exactly (letter case counts). */
export interface LanguageEntry {
  readonly code: string;
  /** Simplified-Chinese name shown in the drop-downs. */
  readonly name: string;
  /** The language's name in its own script; absent for "auto", empty for the separator. */
  readonly nativeName?: string;
  /** English name, written into prompts. */
  readonly englishName: string;
  /** Written right to left; absent means no. */
  readonly isRTL?: boolean;
}
