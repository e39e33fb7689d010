// The extended list of the language catalogue, shown after the separator:
// regional variants first, then further languages (see furtherLanguages.ts).

import { FURTHER_LANGUAGES } from "./furtherLanguages";
import type { LanguageEntry } from "./types";

const REGIONAL_AND_EUROPEAN: readonly LanguageEntry[] = [
  {
    code: "zh-Hant-HK",
    name: "繁体中文（中国香港）",
    nativeName: "繁體中文（中國香港）",
    englishName: "Traditional Chinese (Hong Kong)",
  },
  {
    code: "zh-Hant-MO",
    name: "繁体中文（中国澳门）",
    nativeName: "繁體中文（中國澳門）",
    englishName: "Traditional Chinese (Macau)",
  },
  {
    code: "zh-TW",
    name: "繁体中文（中国台湾）",
    nativeName: "繁體中文（中國台灣）",
    englishName: "Traditional Chinese (Taiwan)",
  },
  {
    code: "zh-Hans-SG",
    name: "简体中文（新加坡）",
    nativeName: "简体中文（新加坡）",
    englishName: "Simplified Chinese (Singapore)",
  },
  {
    code: "zh-Hans-MY",
    name: "简体中文（马来西亚）",
    nativeName: "简体中文（马来西亚）",
    englishName: "Simplified Chinese (Malaysia)",
  },
  { code: "en-US", name: "英语（美国）", nativeName: "English (US)", englishName: "English (US)" },
  { code: "en-GB", name: "英语（英国）", nativeName: "English (UK)", englishName: "English (UK)" },
  { code: "en-CA", name: "英语（加拿大）", nativeName: "English (Canada)", englishName: "English (Canada)" },
  { code: "en-AU", name: "英语（澳大利亚）", nativeName: "English (Australia)", englishName: "English (Australia)" },
  { code: "ar", name: "阿拉伯语", nativeName: "العربية", englishName: "Arabic", isRTL: true },
  {
    code: "ar-SA",
    name: "阿拉伯语（沙特阿拉伯）",
    nativeName: "العربية (السعودية)",
    englishName: "Arabic (Saudi Arabia)",
    isRTL: true,
  },
  { code: "ar-EG", name: "阿拉伯语（埃及）", nativeName: "العربية (مصر)", englishName: "Arabic (Egypt)", isRTL: true },
  { code: "bg", name: "保加利亚语", nativeName: "Български", englishName: "Bulgarian" },
  { code: "cs", name: "捷克语", nativeName: "Čeština", englishName: "Czech" },
  { code: "da", name: "丹麦语", nativeName: "Dansk", englishName: "Danish" },
  { code: "de-AT", name: "德语（奥地利）", nativeName: "Deutsch (Österreich)", englishName: "German (Austria)" },
  { code: "de-CH", name: "德语（瑞士）", nativeName: "Deutsch (Schweiz)", englishName: "German (Switzerland)" },
  { code: "el", name: "希腊语", nativeName: "Ελληνικά", englishName: "Greek" },
  { code: "es-MX", name: "西班牙语（墨西哥）", nativeName: "Español (México)", englishName: "Spanish (Mexico)" },
  { code: "et", name: "爱沙尼亚语", nativeName: "Eesti", englishName: "Estonian" },
  { code: "fi", name: "芬兰语", nativeName: "Suomi", englishName: "Finnish" },
  { code: "fr-CA", name: "法语（加拿大）", nativeName: "Français (Canada)", englishName: "French (Canada)" },
  { code: "fr-CH", name: "法语（瑞士）", nativeName: "Français (Suisse)", englishName: "French (Switzerland)" },
  { code: "fr-BE", name: "法语（比利时）", nativeName: "Français (Belgique)", englishName: "French (Belgium)" },
  { code: "hu", name: "匈牙利语", nativeName: "Magyar", englishName: "Hungarian" },
  { code: "id", name: "印尼语", nativeName: "Bahasa Indonesia", englishName: "Indonesian" },
  { code: "lt", name: "立陶宛语", nativeName: "Lietuvių", englishName: "Lithuanian" },
  { code: "lv", name: "拉脱维亚语", nativeName: "Latviešu", englishName: "Latvian" },
  { code: "nl", name: "荷兰语", nativeName: "Nederlands", englishName: "Dutch" },
  { code: "nb", name: "挪威语（博克马尔）", nativeName: "Norsk bokmål", englishName: "Norwegian Bokmål" },
  { code: "pl", name: "波兰语", nativeName: "Polski", englishName: "Polish" },
  { code: "pt-BR", name: "葡萄牙语（巴西）", nativeName: "Português (Brasil)", englishName: "Portuguese (Brazil)" },
  {
    code: "pt-PT",
    name: "葡萄牙语（葡萄牙）",
    nativeName: "Português (Portugal)",
    englishName: "Portuguese (Portugal)",
  },
  { code: "ro", name: "罗马尼亚语", nativeName: "Română", englishName: "Romanian" },
  { code: "sk", name: "斯洛伐克语", nativeName: "Slovenčina", englishName: "Slovak" },
  { code: "sl", name: "斯洛文尼亚语", nativeName: "Slovenščina", englishName: "Slovenian" },
  { code: "sv", name: "瑞典语", nativeName: "Svenska", englishName: "Swedish" },
  { code: "tr", name: "土耳其语", nativeName: "Türkçe", englishName: "Turkish" },
  { code: "uk", name: "乌克兰语", nativeName: "Українська", englishName: "Ukrainian" },
];

export const EXTENDED_LANGUAGES: readonly LanguageEntry[] = [...REGIONAL_AND_EUROPEAN, ...FURTHER_LANGUAGES];
