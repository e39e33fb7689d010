// The primary list of the language catalogue: the languages offered first,
// in the order the drop-downs show them. "auto" asks for detection.

import type { LanguageEntry } from "./types";

export const PRIMARY_LANGUAGES: readonly LanguageEntry[] = [
  { code: "auto", name: "自动检测", englishName: "Auto Detect" },
  { code: "zh-Hans", name: "简体中文", nativeName: "简体中文", englishName: "Simplified Chinese" },
  { code: "en", name: "英语", nativeName: "English", englishName: "English" },
  { code: "ja", name: "日语", nativeName: "日本語", englishName: "Japanese" },
  { code: "ko", name: "韩语", nativeName: "한국어", englishName: "Korean" },
  { code: "zh-Hant", name: "繁体中文", nativeName: "繁體中文", englishName: "Traditional Chinese" },
  { code: "de", name: "德语", nativeName: "Deutsch", englishName: "German" },
  { code: "es", name: "西班牙语", nativeName: "Español", englishName: "Spanish" },
  { code: "fr", name: "法语", nativeName: "Français", englishName: "French" },
  { code: "it", name: "意大利语", nativeName: "Italiano", englishName: "Italian" },
  { code: "pt", name: "葡萄牙语", nativeName: "Português", englishName: "Portuguese" },
  { code: "ru", name: "俄语", nativeName: "Русский", englishName: "Russian" },
  { code: "th", name: "泰语", nativeName: "ไทย", englishName: "Thai" },
  { code: "vi", name: "越南语", nativeName: "Tiếng Việt", englishName: "Vietnamese" },
  { code: "hi", name: "印地语", nativeName: "हिन्दी", englishName: "Hindi" },
  { code: "ug", name: "维吾尔语", nativeName: "ئۇيغۇرچە", englishName: "Uyghur", isRTL: true },
];
