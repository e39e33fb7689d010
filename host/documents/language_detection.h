// Language detection of the host (module host/documents): which language of
// the language catalogue a text is written in, for `detect_lang_command`.
//
// detect_language() trims the text's white space, answers "auto" when
// nothing is left, hands the first 200 characters (Unicode scalar values,
// in Normalization Form C) to the language identifier and turns the
// language it reports into a catalogue code through the language code
// table: one of 27 codes, or "auto" for every other language and when the
// identifier reports nothing.
//
// The identifier (identify_language) decides in three steps:
//   1. A script that settles the language: Hangul is Korean, kana is
//      Japanese, Thai is Thai, Greek is Greek; Han without kana is Chinese
//      unless CLD2 reads Japanese kanji in it ("自動車保険").
//   2. For text mostly in the Latin or Cyrillic script, the words of the
//      text: the common words of 36 languages (language_words.inc, counted
//      from interface translations) with CLD2's answer as a bonus that
//      grows with the words the table does not know. This corrects most of
//      what CLD2 gets wrong on a few words (it takes short Spanish or
//      French for English, Danish for Norwegian). When the words alone
//      settle it, CLD2 is not asked; when CLD2 is sure of a language the
//      word table does not hold (Estonian, Macedonian...), its answer
//      stands. Malay and Indonesian, and Danish and Norwegian, which share
//      most words and which neither the table nor CLD2 tells apart
//      reliably, are then told by the words only one of each pair's
//      standards writes that way.
//   3. Otherwise CLD2 (its extended API with the best-effort answer: the
//      plain call answers English whenever it does not know).
// bench/lang/ measures each choice on labelled text, and on an evaluation
// set of text written elsewhere (bench/lang/data/independent.tsv).
//
// Thread-safety: every function is pure and may run on any thread at once.
// The word table is packed when the program is built (word_table.h) and is
// constant data: nothing is parsed at run time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellumbird {

// The language code of `text` (UTF-8; a malformed sequence counts as one
// U+FFFD): a code of the language code table ("en", "zh-Hans", ...) or
// "auto". Never fails.
std::string detect_language(std::string_view text);

// A language identifier: the sample in, the language it reports (a CLD2
// language code such as "en", "zh-Hant", "no") or nothing.
using LanguageIdentifier = std::function<std::optional<std::string>(std::string_view sample)>;

// detect_language() with another identifier (tests watch what it is given).
// `identify` is not called when the trimmed text is empty.
std::string detect_language(std::string_view text, const LanguageIdentifier& identify);

// The identifier detect_language() uses (steps 1 to 3 above). `sample` is
// valid UTF-8; nothing when no language can be told (no letters, or neither
// the words nor CLD2 name one).
std::optional<std::string> identify_language(std::string_view sample);

// The detection sample: `text` without Unicode White_Space (and U+FEFF) at
// either end, in Normalization Form C, cut to its first 200 Unicode scalar
// values, as valid UTF-8 (each maximal ill-formed sequence replaced by
// U+FFFD). Only the start of the text is normalised: its first 200
// characters with the marks that attach to them, so a decomposed text
// ("Tiếng Việt" written with combining marks) gives the same sample as its
// composed form.
std::string detection_sample(std::string_view text);

// The language code table: the catalogue code of a language the identifier
// reports, or "auto" for a language outside the table. Chinese in either
// script ("zh", "zh-Hant") is "zh-Hans".
std::string_view catalogue_code(std::string_view detected);

}  // namespace vellumbird
