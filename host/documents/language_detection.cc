#include "host/documents/language_detection.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>  // compact_lang_det.h uses FILE without including it
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include "host/common/unicode_text.h"
#include "host/documents/word_table.h"

namespace vellumbird {
namespace {

constexpr std::size_t kSampleScalars = 200;
// Han characters alone are read as Japanese (kanji) between these lengths:
// fewer say too little to tell (CLD2 takes "今天" for Japanese), and a
// Japanese text any longer has kana.
constexpr unsigned kMinKanjiOnlyJapanese = 4;
constexpr unsigned kMaxKanjiOnlyJapanese = 24;
constexpr char32_t kReplacement = 0xFFFD;

// The scalar value at the start of `s` (not empty): next_scalar(), with
// ASCII, most of what a detection reads, decoded on the spot.
DecodedScalar first_scalar(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  return b < 0x80 ? DecodedScalar{b, 1, true} : next_scalar(s);
}

// Calls `f(scalar)` for each scalar value of valid UTF-8 `s`.
template <typename F>
void for_each_scalar(std::string_view s, F&& f) {
  while (!s.empty()) {
    const DecodedScalar d = first_scalar(s);
    f(d.scalar);
    s.remove_prefix(d.bytes);
  }
}

// ---------- normalisation -----------------------------------------------------

// Letters of the common scripts, and everything below U+0300: never marks,
// never changed by NFC nor composed with what precedes them. Tested first,
// it spares the slower tests below nearly every character.
bool plain_letter(char32_t c) {
  return c < 0x300 || (c >= 0x0391 && c <= 0x03CE) || (c >= 0x0400 && c <= 0x0482) || (c >= 0x05D0 && c <= 0x05EA) ||
         (c >= 0x0621 && c <= 0x064A) || (c >= 0x0905 && c <= 0x0939) || (c >= 0x0E01 && c <= 0x0E30) ||
         (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}

// A character that attaches to the one before it (a combining mark, or a
// Hangul vowel or final consonant jamo): it does not count as a character
// of its own when the sample is cut, so a letter keeps all its marks.
bool attaches_to_previous(char32_t c) {
  if (plain_letter(c)) return false;
  if ((c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF)) return true;
  return g_unichar_ismark(static_cast<gunichar>(c));
}

// The characters that keep a text from being in NFC by themselves (after
// Unicode's NFC quick check): those NFC replaces even alone (Greek oxia and
// ano teleia, Indic and Hebrew presentation forms, CJK compatibility
// ideographs...) and those that compose with the character before them
// (combining accents, Indic length marks, Hangul vowel and final jamo, kana
// voicing marks). Sorted ranges; coarse where that costs nothing, since they
// only decide whether the sample is normalised at all.
constexpr std::array<std::pair<char32_t, char32_t>, 49> kNotQuicklyNfc{{
    {0x0300, 0x0345},   {0x0374, 0x0374},   {0x037E, 0x037E},   {0x0387, 0x0387},   {0x0653, 0x0655},
    {0x093C, 0x093C},   {0x0958, 0x095F},   {0x09BE, 0x09BE},   {0x09D7, 0x09D7},   {0x09DC, 0x09DF},
    {0x0A33, 0x0A36},   {0x0A59, 0x0A5E},   {0x0B3E, 0x0B3E},   {0x0B56, 0x0B57},   {0x0B5C, 0x0B5D},
    {0x0BBE, 0x0BBE},   {0x0BD7, 0x0BD7},   {0x0C56, 0x0C56},   {0x0CC2, 0x0CC2},   {0x0CD5, 0x0CD6},
    {0x0D3E, 0x0D3E},   {0x0D57, 0x0D57},   {0x0DCA, 0x0DCA},   {0x0DCF, 0x0DCF},   {0x0DDF, 0x0DDF},
    {0x0F43, 0x0FB9},   {0x102E, 0x102E},   {0x1161, 0x1175},   {0x11A8, 0x11C2},   {0x1B35, 0x1B35},
    {0x1F71, 0x1FFD},   {0x2000, 0x2001},   {0x2126, 0x212B},   {0x2329, 0x232A},   {0x2ADC, 0x2ADC},
    {0x3099, 0x309A},   {0xF900, 0xFAFF},   {0xFB1D, 0xFB4E},   {0x110BA, 0x110BA}, {0x11127, 0x11127},
    {0x1133E, 0x1133E}, {0x11357, 0x11357}, {0x114B0, 0x114B0}, {0x114BA, 0x114BA}, {0x114BD, 0x114BD},
    {0x115AF, 0x115AF}, {0x11930, 0x11930}, {0x1D15E, 0x1D1C0}, {0x2F800, 0x2FA1F},
}};

// Follows a text character by character and tells whether it may not be
// in NFC: it holds a character of kNotQuicklyNfc, or combining marks out of
// their canonical order. Text that passes is NFC already, and normalising
// it (the slowest step of a detection) is skipped.
class NfcQuickCheck {
 public:
  void add_plain_letter() { previous_class_ = 0; }
  void add(char32_t c) {
    if (plain_letter(c)) {
      previous_class_ = 0;
      return;
    }
    const auto r = std::ranges::upper_bound(kNotQuicklyNfc, c, {}, [](const auto& range) { return range.first; });
    if (r != kNotQuicklyNfc.begin() && c <= std::prev(r)->second) maybe_not_ = true;
    const int ccc = g_unichar_combining_class(static_cast<gunichar>(c));
    if (ccc != 0 && ccc < previous_class_) maybe_not_ = true;
    previous_class_ = ccc;
  }
  bool maybe_not_nfc() const { return maybe_not_; }

 private:
  int previous_class_ = 0;
  bool maybe_not_ = false;
};

// `s` (valid UTF-8) in Normalization Form C.
std::string to_nfc(std::string_view s) {
  const std::unique_ptr<gchar, decltype(&g_free)> nfc(
      g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_NFC), &g_free);
  return nfc ? std::string(nfc.get()) : std::string(s);
}

// The start of `s` (valid UTF-8) holding at most `n` scalar values.
std::string_view first_scalars(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < s.size() && count < n; ++count) pos += first_scalar(s.substr(pos)).bytes;
  return s.substr(0, pos);
}

// ---------- scripts -----------------------------------------------------------

enum class Script : std::uint8_t { kLatin, kCyrillic, kGreek, kHangul, kKana, kHan, kThai, kOther, kNone };
constexpr std::size_t kScriptCount = 8;

Script script_of(char32_t c) {
  if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? Script::kLatin : Script::kNone;
  if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF)) return Script::kLatin;
  if (c >= 0x0400 && c <= 0x052F) return Script::kCyrillic;
  if ((c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF)) return Script::kGreek;
  if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
    return Script::kHangul;
  if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9D))
    return Script::kKana;
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0x20000 && c <= 0x3FFFF))
    return Script::kHan;
  if (c >= 0x0E00 && c <= 0x0E7F) return Script::kThai;
  return g_unichar_isalpha(static_cast<gunichar>(c)) ? Script::kOther : Script::kNone;
}

// Letters of each script in the sample. A Han, kana or Hangul character
// weighs three letters: it carries about as much as a short word (and takes
// three bytes, as CLD2 counts), so "Firefoxの設定を開く" is Japanese.
struct ScriptTally {
  std::array<unsigned, kScriptCount> weight{};
  unsigned total = 0;

  void add(char32_t c) {
    const Script s = script_of(c);
    if (s == Script::kNone) return;
    const unsigned w = (s == Script::kHangul || s == Script::kKana || s == Script::kHan) ? 3 : 1;
    weight[static_cast<std::size_t>(s)] += w;
    total += w;
  }
  unsigned of(Script s) const { return weight[static_cast<std::size_t>(s)]; }
  bool holds_most(unsigned w) const { return 2 * w > total; }
  Script dominant() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < kScriptCount; ++i)
      if (weight[i] > weight[best]) best = i;
    return static_cast<Script>(best);
  }
};

// Step 1: the language a script settles when it holds most of the letters.
// Kana anywhere among Han makes the text Japanese (Chinese text does not use
// kana); Han alone is Chinese, as the catalogue reads it.
std::optional<std::string> language_of_script(const ScriptTally& t) {
  if (t.total == 0) return std::nullopt;
  if (t.holds_most(t.of(Script::kHangul))) return "ko";
  if (t.holds_most(t.of(Script::kHan) + t.of(Script::kKana))) return t.of(Script::kKana) > 0 ? "ja" : "zh";
  if (t.holds_most(t.of(Script::kThai))) return "th";
  if (t.holds_most(t.of(Script::kGreek))) return "el";
  return std::nullopt;
}

// ---------- CLD2 --------------------------------------------------------------

struct Cld2Answer {
  std::string language;  // CLD2's code; "un" when it has none
  bool reliable = false;
};

// The extended API with kCLDFlagBestEffort. The plain DetectLanguage answers
// English whenever it does not know, which would make every unknown text
// "en"; the summary without best effort answers nothing on most short
// text. Best effort gives CLD2's real top guess, right far more often than
// not (measured on the labelled set at ~20 characters: 80% right, against
// 70% without it), and step 2 corrects most of the rest. The reliable flag
// is not used to drop answers: with best effort, dropping the unreliable
// ones changed nothing measurable (CLD2 calls most of its wrong short-text
// answers reliable). It only decides whether CLD2 outweighs the words for a
// language the word table lacks.
Cld2Answer ask_cld2(std::string_view sample) {
  CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
  CLD2::Language language3[3];
  int percent3[3];
  double normalized_score3[3];
  int text_bytes = 0;
  bool reliable = false;
  const CLD2::Language top =
      CLD2::ExtDetectLanguageSummary(sample.data(), static_cast<int>(sample.size()), /*is_plain_text=*/true, &hints,
                                     CLD2::kCLDFlagBestEffort, language3, percent3, normalized_score3,
                                     /*resultchunkvector=*/nullptr, &text_bytes, &reliable);
  return {CLD2::LanguageCode(top), reliable};
}

// ---------- words ---------------------------------------------------------------

using word_table::kMaxWordBytes;
using WordTable = word_table::View;

// The packed table (kPackedLanguages, kPackedEntries, kPackedSlots), made
// from language_words.inc when the program is built.
using word_table::Slot;
#include "host/documents/language_words_packed.inc"

constexpr int kCld2Bonus = 40;  // CLD2's answer, worth about two common words
// ... and more for each word of the sample the table does not know, up to
// twice as much: CLD2 read those too, the table could not ("Благодаря ви
// за помощта": only "ви" and "за", both Ukrainian as well, are in the
// table). Without the cap, a long text full of names would leave CLD2 alone
// to decide, and CLD2 takes Danish for Norwegian.
constexpr int kCld2BonusPerUnknownWord = 10;
constexpr int kCld2BonusUnknownWords = 4;
constexpr std::size_t kMaxWordLanguages = 64;

// Language codes compared on each detection: the first letter, inline,
// spares most of the library calls a plain comparison makes.
bool same_code(std::string_view a, std::string_view b) {
  return !a.empty() && !b.empty() ? a[0] == b[0] && a == b : a == b;
}

int index_of(const WordTable& table, std::string_view language) {
  for (std::size_t i = 0; i < table.language_count(); ++i)
    if (same_code(table.language(i), language)) return static_cast<int>(i);
  return -1;
}

const WordTable& packed_word_table() {
  // The entries' array holds a final NUL of the literal that is no entry.
  static constexpr WordTable table(kPackedLanguages, {kPackedEntries, sizeof kPackedEntries - 1}, kPackedSlots);
  return table;
}

bool is_letter(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  // Latin-1 and basic Cyrillic letters, most of the non-ASCII text read,
  // spare the library call (the same answers, at a cost that counts here).
  if ((c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || (c >= 0x400 && c <= 0x45F)) return true;
  return g_unichar_isalpha(static_cast<gunichar>(c));
}

char32_t to_lower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  // Latin-1 and basic Cyrillic, as above.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c <= 0xFF || (c >= 0x430 && c <= 0x45F)) return c;
  return static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c)));
}

// Calls `f(word)` for each word of the sample, lower-cased (simple case
// mapping, locale-free): a run of letters, with an apostrophe inside a word
// kept as U+0027, as the table spells it ("l'homme", "l’homme").
template <typename F>
void for_each_word(std::string_view sample, F&& f) {
  std::string word;
  word.reserve(kMaxWordBytes);
  bool apostrophe_pending = false;
  const auto flush = [&] {
    if (!word.empty() && word.size() <= kMaxWordBytes) f(std::string_view(word));
    word.clear();
  };
  for_each_scalar(sample, [&](char32_t c) {
    if (c < 0x80 && !apostrophe_pending) {  // most of what is read: no table, no call
      if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
        word.push_back(static_cast<char>(c | 0x20));
        return;
      }
      if (c != U'\'' || word.empty()) {
        flush();
        return;
      }
    }
    // A mark left after composition (a stress accent on a Cyrillic vowel)
    // belongs to its letter: the word goes on without it.
    if (!word.empty() && !apostrophe_pending && attaches_to_previous(c)) return;
    if (is_letter(c)) {
      if (apostrophe_pending) word.push_back('\'');
      apostrophe_pending = false;
      append_utf8(word, to_lower(c));
      return;
    }
    if ((c == U'\'' || c == U'\u2019') && !word.empty() && !apostrophe_pending) {
      apostrophe_pending = true;
      return;
    }
    apostrophe_pending = false;
    flush();
  });
  flush();
}

// How well the words of the sample fit each language of the table: the sum,
// over the words the table knows, of the word's score in the language.
// (Every language is charged kAbsentWordScore per known word first; that is
// the same for all and left out.)
struct WordFit {
  std::array<int, kMaxWordLanguages> total{};
  std::array<unsigned, kMaxWordLanguages> hits{};
  unsigned words = 0;
  unsigned known_words = 0;

  // The best language and its lead over the next one.
  std::pair<std::size_t, int> best(std::size_t languages) const {
    std::size_t first = 0;
    for (std::size_t i = 1; i < languages; ++i)
      if (total[i] > total[first]) first = i;
    int second = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < languages; ++i)
      if (i != first) second = std::max(second, total[i]);
    return {first, total[first] - second};
  }
};

WordFit fit_words(std::string_view sample, const WordTable& table) {
  WordFit fit;
  for_each_word(sample, [&](std::string_view w) {
    ++fit.words;
    const auto scores = table.find(w);
    if (!scores) return;
    ++fit.known_words;
    for (std::size_t k = 0; k < scores->count; ++k) {
      fit.total[scores->language(k)] += scores->score(k);
      ++fit.hits[scores->language(k)];
    }
  });
  return fit;
}

// ---------- close relatives ----------------------------------------------------------

// Two languages that share most of their common words, one of them listed
// and the other not, where neither the word table nor CLD2 tells them apart
// reliably: the table's Malay list is counted from far less text than its
// Indonesian one, its Norwegian list holds many words spelt the Danish way,
// and CLD2 often calls Indonesian Malay and Danish Norwegian with full
// confidence. Words that only one standard spells or chooses that way tell
// them apart (file: ms "fail", id "berkas"; after: da "efter", no "etter").
// Each list is sorted, for binary search.
constexpr std::array<std::string_view, 68> kMalayOnly{
    "akaun",        "automatik", "bahagian",       "baharu",       "bahawa",     "berjaya",     "butang",
    "cakera",       "cuba",      "dayakan",        "dicuba",       "didayakan",  "dikemaskini", "dikesan",
    "dilumpuhkan",  "dipadam",   "dipaparkan",     "disokong",     "emel",       "fail",        "fon",
    "iaitu",        "imej",      "jadual",         "kad",          "kekunci",    "kemaskini",   "kerana",
    "lumpuhkan",    "mahu",      "maklumat",       "memadam",      "memaparkan", "membolehkan", "mencuba",
    "mengemaskini", "mengesan",  "menyahaktifkan", "mesej",        "minit",      "nombor",      "nyahaktif",
    "nyahpasang",   "papar",     "paparan",        "pautan",       "pelayan",    "pelayar",     "pentadbir",
    "percubaan",    "perisian",  "perkhidmatan",   "persendirian", "piawai",     "ralat",       "sahaja",
    "saiz",         "sebarang",  "senarai",        "sila",         "sokongan",   "talian",      "tampal",
    "tarikh",       "tetapan",   "tetingkap",      "tiada",        "wang",
};
constexpr std::array<std::string_view, 63> kIndonesianOnly{
    "akun",          "bagian",      "bahwa",       "berhasil",      "berkas",     "bisa",        "coba",
    "daring",        "dicoba",      "didukung",    "dinonaktifkan", "diperbarui", "ditampilkan", "diunduh",
    "dukungan",      "fitur",       "galat",       "informasi",     "jadwal",     "jaringan",    "jendela",
    "karena",        "kartu",       "koneksi",     "konten",        "layanan",    "luring",      "mau",
    "memperbarui",   "menampilkan", "mencoba",     "mendukung",     "mengunduh",  "mengunggah",  "menit",
    "menonaktifkan", "nomor",       "nonaktifkan", "otomatis",      "pembaruan",  "pengaturan",  "peramban",
    "perangkat",     "perbarui",    "percobaan",   "pesan",         "sandi",      "sembarang",   "silakan",
    "sinyal",        "situs",       "standar",     "surel",         "tampilan",   "tampilkan",   "tanggal",
    "tautan",        "tempel",      "tombol",      "uang",          "unduh",      "unggah",      "yaitu",
};
constexpr std::array<std::string_view, 60> kDanishOnly{
    "adgangskode", "af",    "blev",  "bliver",      "brug",          "bruge",   "bruger",   "brugere", "brugeren",
    "dig",         "efter", "end",   "enhed",       "enheden",       "fejl",    "gem",      "gemme",   "gøre",
    "havde",       "hjælp", "hvad",  "indstilling", "indstillinger", "kende",   "kendte",   "kræver",  "krævet",
    "køre",        "kører", "læs",   "læse",        "mellem",        "mig",     "nej",      "nogen",   "noget",
    "nogle",       "nu",    "op",    "oplysninger", "sig",           "skærm",   "skærmen",  "sprog",   "spørgsmål",
    "sådan",       "søg",   "søge",  "tilføj",      "tilføje",       "ud",      "venligst", "vindue",  "vælg",
    "vælge",       "været", "ændre", "ændring",     "ændringer",     "øjeblik",
};
constexpr std::array<std::string_view, 60> kNorwegianOnly{
    "av",       "berre", "ble",         "blir",          "bruk",         "bruke",     "bruker", "brukeren",
    "deg",      "ein",   "eit",         "endre",         "endring",      "endringer", "enhet",  "enheten",
    "enn",      "etter", "feil",        "frå",           "gjør",         "gjøre",     "hadde",  "hjelp",
    "hva",      "ikkje", "innstilling", "innstillinger", "kjent",        "kjente",    "kjøre",  "kjører",
    "korleis",  "kva",   "legg",        "les",           "lese",         "meg",       "mellom", "mye",
    "nei",      "noe",   "noen",        "opp",           "opplysninger", "passord",   "seg",    "skjerm",
    "skjermen", "språk", "spørsmål",    "søk",           "ut",           "velg",      "velge",  "vennligst",
    "vere",     "vindu", "vært",        "øyeblikk",
};

struct Relatives {
  std::string_view first, second;  // codes the identifier reports
  std::span<const std::string_view> first_only, second_only;
};
constexpr std::array<Relatives, 2> kRelatives{{
    {"id", "ms", kIndonesianOnly, kMalayOnly},
    {"da", "no", kDanishOnly, kNorwegianOnly},
}};

constexpr bool sorted_words(std::span<const std::string_view> words) {
  return std::ranges::is_sorted(words) && std::ranges::adjacent_find(words) == words.end();
}
static_assert(std::ranges::all_of(kRelatives, [](const Relatives& r) {
  return sorted_words(r.first_only) && sorted_words(r.second_only);
}));

// `language`, or its close relative when more of the sample's words belong
// to the relative's standard alone than to its own.
std::string tell_relatives(std::string language, std::string_view sample) {
  for (const Relatives& r : kRelatives) {
    if (language != r.first && language != r.second) continue;
    int lean = 0;  // > 0: the first
    for_each_word(sample, [&](std::string_view w) {
      if (std::ranges::binary_search(r.first_only, w)) ++lean;
      if (std::ranges::binary_search(r.second_only, w)) --lean;
    });
    if (lean != 0) return std::string(lean > 0 ? r.first : r.second);
  }
  return language;
}

}  // namespace

std::string detection_sample(std::string_view text) {
  // Leading white space is skipped; then at most 200 characters are read,
  // however long the text, each with the marks that attach to it (so that a
  // text and its decomposed form reach the same 200 characters once
  // composed). Well-formed runs are copied as they are.
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedScalar d = first_scalar(text.substr(pos));
    if (!is_white_space(d.scalar)) break;
    pos += d.bytes;
  }
  std::string sample;
  std::size_t run = pos;       // start of the well-formed run not yet copied
  std::size_t kept_bytes = 0;  // the sample up to its last character that is not white space
  NfcQuickCheck nfc_check;
  std::size_t scalars = 0;  // with the marks, which the count leaves out
  for (std::size_t count = 0; pos < text.size(); ++scalars) {
    const DecodedScalar d = first_scalar(text.substr(pos));
    const bool plain = plain_letter(d.scalar);
    if (plain || !d.well_formed || !attaches_to_previous(d.scalar)) {
      if (count == kSampleScalars) break;
      ++count;
    }
    if (plain) {
      nfc_check.add_plain_letter();
    } else {
      nfc_check.add(d.scalar);
    }
    if (d.well_formed) {
      pos += d.bytes;
    } else {
      sample.append(text.substr(run, pos - run));
      append_utf8(sample, kReplacement);
      pos += d.bytes;
      run = pos;
    }
    if (!is_white_space(d.scalar)) kept_bytes = sample.size() + (pos - run);
  }
  sample.append(text.substr(run, pos - run));
  // White space at the sample's end is trailing white space of the whole text
  // only when nothing but white space follows.
  bool only_white_space_follows = true;
  while (pos < text.size()) {
    const DecodedScalar d = first_scalar(text.substr(pos));
    if (!is_white_space(d.scalar)) {
      only_white_space_follows = false;
      break;
    }
    pos += d.bytes;
  }
  if (only_white_space_follows) sample.resize(kept_bytes);
  // Composed, the text may still hold more than 200 scalar values (marks
  // that compose with nothing, characters NFC splits).
  if (nfc_check.maybe_not_nfc()) return std::string(first_scalars(to_nfc(sample), kSampleScalars));
  if (scalars > kSampleScalars) sample.resize(first_scalars(sample, kSampleScalars).size());
  return sample;
}

std::string_view catalogue_code(std::string_view detected) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTable{{
      {"en", "en"}, {"ru", "ru"}, {"zh", "zh-Hans"}, {"zh-Hant", "zh-Hans"}, {"es", "es"}, {"pt", "pt"}, {"it", "it"},
      {"fr", "fr"}, {"de", "de"}, {"uk", "uk"},      {"ar", "ar"},           {"hi", "hi"}, {"ja", "ja"}, {"pl", "pl"},
      {"ko", "ko"}, {"da", "da"}, {"sv", "sv"},      {"fi", "fi"},           {"tr", "tr"}, {"nl", "nl"}, {"hu", "hu"},
      {"cs", "cs"}, {"el", "el"}, {"bg", "bg"},      {"ro", "ro"},           {"vi", "vi"}, {"th", "th"}, {"id", "id"},
  }};
  for (const auto& [language, code] : kTable)
    if (same_code(language, detected)) return code;
  return "auto";
}

std::optional<std::string> identify_language(std::string_view sample) {
  ScriptTally tally;
  for_each_scalar(sample, [&](char32_t c) { tally.add(c); });
  if (tally.total == 0) return std::nullopt;  // no letters: nothing to tell
  if (auto by_script = language_of_script(tally)) {
    // Han without kana is Chinese, or Japanese written in kanji alone
    // ("東京大学", "自動車保険"): CLD2 tells them apart by the characters
    // (Japanese forms such as 図, 駅, 気 that Chinese writes otherwise).
    const unsigned han = tally.of(Script::kHan) / 3;  // each weighs 3
    if (*by_script == "zh" && han >= kMinKanjiOnlyJapanese && han <= kMaxKanjiOnlyJapanese &&
        ask_cld2(sample).language == "ja")
      return "ja";
    return by_script;
  }

  const Script script = tally.dominant();
  const bool by_words = script == Script::kLatin || script == Script::kCyrillic;
  const WordTable& table = packed_word_table();
  WordFit fit;
  const auto settle = [&](std::string language) -> std::optional<std::string> {
    return tell_relatives(std::move(language), sample);
  };
  int cld2_weight = kCld2Bonus;
  if (by_words) {
    fit = fit_words(sample, table);
    cld2_weight +=
        kCld2BonusPerUnknownWord * std::min(kCld2BonusUnknownWords, static_cast<int>(fit.words - fit.known_words));
    // A lead that CLD2's answer cannot overturn, in a text made mostly of
    // the leader's common words: CLD2 is not asked (it costs most of the
    // time of a detection). A text with fewer of them may be in a language
    // the table does not hold, which only CLD2 can tell (below).
    const auto [best, lead] = fit.best(table.language_count());
    if (fit.known_words > 0 && lead > cld2_weight && 3 * fit.hits[best] >= 2 * fit.words)
      return settle(std::string(table.language(best)));
  }

  const Cld2Answer cld2 = ask_cld2(sample);
  if (by_words && fit.known_words > 0) {
    // CLD2 sure of a language the word table does not know (Estonian,
    // Azerbaijani, Macedonian...): the words could only pull the text
    // towards a relative that is in the table.
    const int cld2_index = index_of(table, cld2.language);
    const bool cld2_knows_better = cld2.reliable && cld2.language != "un" && cld2_index < 0;
    if (!cld2_knows_better) {
      if (cld2_index >= 0) fit.total[static_cast<std::size_t>(cld2_index)] += cld2_weight;
      return settle(std::string(table.language(fit.best(table.language_count()).first)));
    }
  }
  if (cld2.language == "un") return std::nullopt;
  return settle(cld2.language);
}

std::string detect_language(std::string_view text, const LanguageIdentifier& identify) {
  const std::string sample = detection_sample(text);
  if (sample.empty()) return "auto";
  const std::optional<std::string> language = identify(sample);
  if (!language) return "auto";
  return std::string(catalogue_code(*language));
}

std::string detect_language(std::string_view text) {
  return detect_language(text, [](std::string_view sample) { return identify_language(sample); });
}

}  // namespace vellumbird
