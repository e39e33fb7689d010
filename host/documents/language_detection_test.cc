#include "host/documents/language_detection.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vellumbird {
namespace {

// Scalar values of valid UTF-8 (NUL included, which GLib's counters stop at).
std::size_t scalar_count(const std::string& s) {
  std::size_t n = 0;
  for (const char b : s) n += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
  return n;
}

std::string nfc(const std::string& s) {
  gchar* normalised = g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_NFC);
  std::string out = normalised;
  g_free(normalised);
  return out;
}

std::string nfd(const std::string& s) {
  gchar* normalised = g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_NFD);
  std::string out = normalised;
  g_free(normalised);
  return out;
}

bool valid_utf8(const std::string& s) {
  std::size_t start = 0;
  while (start <= s.size()) {  // GLib refuses NUL: check the pieces between
    const std::size_t nul = std::min(s.find('\0', start), s.size());
    if (!g_utf8_validate(s.data() + start, static_cast<gssize>(nul - start), nullptr)) return false;
    start = nul + 1;
  }
  return true;
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.append(unit);
  return out;
}

const std::set<std::string> kCodes = {"en", "ru", "zh-Hans", "es", "pt", "it", "fr", "de", "uk",
                                      "ar", "hi", "ja",      "pl", "ko", "da", "sv", "fi", "tr",
                                      "nl", "hu", "cs",      "el", "bg", "ro", "vi", "th", "id"};

// ---------- the language code table ----------------------------------------------

TEST(CatalogueCode, MapsEveryLanguageOfTheTable) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"en", "en"}, {"ru", "ru"}, {"zh", "zh-Hans"}, {"es", "es"}, {"pt", "pt"}, {"it", "it"}, {"fr", "fr"},
      {"de", "de"}, {"uk", "uk"}, {"ar", "ar"},      {"hi", "hi"}, {"ja", "ja"}, {"pl", "pl"}, {"ko", "ko"},
      {"da", "da"}, {"sv", "sv"}, {"fi", "fi"},      {"tr", "tr"}, {"nl", "nl"}, {"hu", "hu"}, {"cs", "cs"},
      {"el", "el"}, {"bg", "bg"}, {"ro", "ro"},      {"vi", "vi"}, {"th", "th"}, {"id", "id"}};
  std::set<std::string> codes;
  for (const auto& [language, code] : rows) {
    EXPECT_EQ(catalogue_code(language), code) << language;
    codes.insert(code);
  }
  EXPECT_EQ(codes, kCodes);
}

TEST(CatalogueCode, ChineseInEitherScriptIsSimplifiedChinese) {
  EXPECT_EQ(catalogue_code("zh"), "zh-Hans");
  EXPECT_EQ(catalogue_code("zh-Hant"), "zh-Hans");
}

TEST(CatalogueCode, EveryOtherLanguageIsAuto) {
  // Relatives are not folded into a listed language.
  for (const char* other : {"no", "nn", "be", "iw", "he", "bn", "ms", "sk", "mk",    "sr",     "gl",
                            "ca", "fa", "ur", "mr", "ne", "un", "",   "EN", "en-US", "zh-Hans"})
    EXPECT_EQ(catalogue_code(other), "auto") << other;
}

// ---------- the detection sample --------------------------------------------------

TEST(DetectionSample, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::vector<std::string> spaces = {" ",      "\t",     "\n",     "\r",     "\v",     "\f",
                                           "\u0085", "\u00A0", "\u1680", "\u2000", "\u200A", "\u2028",
                                           "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};
  for (const std::string& s : spaces) {
    // Inside the sample as NFC writes it (U+2000 and U+2001 become U+2002 and U+2003).
    EXPECT_EQ(detection_sample(s + s + "a" + s + "b" + s + s), nfc("a" + s + "b")) << testing::PrintToString(s);
    EXPECT_EQ(detection_sample(s + s), "") << testing::PrintToString(s);
  }
  // Not white space: zero-width space, word joiner, Mongolian vowel separator.
  for (const std::string keep : {"\u200B", "\u2060", "\u180E"})
    EXPECT_EQ(detection_sample(" " + keep + "a" + keep + " "), keep + "a" + keep) << keep;
}

TEST(DetectionSample, KeepsTheFirst200ScalarValuesWhateverTheirWidth) {
  // One, two, three and four bytes per scalar value, at every length around the cut.
  for (const std::string unit : {"a", "\u00E9", "\u4E2D", "\U0001F600"}) {
    for (std::size_t n = 195; n <= 205; ++n) {
      const std::string sample = detection_sample(repeat(unit, n));
      EXPECT_EQ(sample, repeat(unit, std::min<std::size_t>(n, 200))) << unit << " x " << n;
    }
  }
}

TEST(DetectionSample, LeadingWhiteSpaceDoesNotCountTowardThe200) {
  const std::string text = repeat(" \u3000\n", 300) + repeat("b", 250);
  EXPECT_EQ(detection_sample(text), repeat("b", 200));
}

TEST(DetectionSample, WhiteSpaceInsideTheTrimmedTextIsKeptAtTheCut) {
  // The 200th character is a space and text follows: it is not trailing.
  EXPECT_EQ(detection_sample(repeat("a", 199) + " b"), repeat("a", 199) + " ");
  // Only white space follows: it is trailing and goes.
  EXPECT_EQ(detection_sample(repeat("a", 150) + repeat(" ", 100)), repeat("a", 150));
  EXPECT_EQ(detection_sample(repeat("a", 199) + repeat(" ", 100) + "\u3000"), repeat("a", 199));
}

TEST(DetectionSample, MalformedBytesBecomeOneReplacementCharacterEach) {
  const std::string r = "\uFFFD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\x80z", "a" + r + "z"},                          // lone continuation byte
      {"a\xC3z", "a" + r + "z"},                          // truncated two-byte sequence
      {"a\xE4\xB8z", "a" + r + "z"},                      // truncated three-byte sequence: one U+FFFD
      {"a\xF0\x9F\x98z", "a" + r + "z"},                  // truncated four-byte sequence
      {"a\xC0\xAFz", "a" + r + r + "z"},                  // overlong form
      {"a\xED\xA0\x80z", "a" + r + r + r + "z"},          // surrogate
      {"a\xF4\x90\x80\x80z", "a" + r + r + r + r + "z"},  // past U+10FFFF
      {"a\xFFz", "a" + r + "z"},
      {std::string("a\0z", 3), std::string("a\0z", 3)},  // NUL is a character like any other
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(detection_sample(in), out) << testing::PrintToString(in);
  EXPECT_EQ(detection_sample(repeat("\xFF", 300)), repeat(r, 200));
}

TEST(DetectionSample, IsTheComposedFormOfTheTextsStart) {
  // Vietnamese as some editors and PDF files write it: letters followed by
  // combining marks. Decomposed or composed, the text gives the same 200
  // characters, and so the same answer.
  const std::string composed = repeat("Tiếng Việt là ngôn ngữ chính thức của Việt Nam. ", 8);
  const std::string decomposed = nfd(composed);
  ASSERT_NE(decomposed, composed);
  ASSERT_GT(scalar_count(decomposed), 200u + scalar_count(composed.substr(0, 200)) / 4);
  EXPECT_EQ(detection_sample(decomposed), detection_sample(composed));
  EXPECT_EQ(scalar_count(detection_sample(decomposed)), 200u);
  EXPECT_EQ(detect_language(decomposed), "vi");
  EXPECT_EQ(detect_language(nfd("Hôm qua chúng tôi đã đi dạo quanh hồ")), "vi");

  // The marks after the 200th character are read with it (in any order of
  // their classes: dot below and circumflex);
  // composed, it is one character.
  EXPECT_EQ(detection_sample(repeat("a", 199) + "e\u0302\u0301xyz"), repeat("a", 199) + "\u1EBF");
  EXPECT_EQ(detection_sample(repeat("a", 199) + "e\u0323\u0302xyz"), repeat("a", 199) + "\u1EC7");
  // Marks out of their canonical order (acute before dot below) are put in it.
  EXPECT_EQ(detection_sample("a\u0301\u0323"), "\u1EA1\u0301");
  // Hangul written as jamo is one syllable.
  EXPECT_EQ(detection_sample(repeat("a", 199) + "\u1100\u1161\u11A8!"), repeat("a", 199) + "\uAC01");
  // Marks that stay after composition still count against the 200.
  EXPECT_EQ(scalar_count(detection_sample(repeat("\u044B\u0301", 150))), 200u);
}

TEST(DetectionSample, EveryCharacterNfcChangesIsNormalised) {
  // The sample is normalised only when it holds a character that NFC may
  // change: check that rule against GLib's NFC for every scalar value, alone
  // and after characters it could compose with.
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char buf[8];
    const std::string ch(buf, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(c), buf)));
    for (const char* before : {"a", "\u1100", "\uAC00"}) {
      const std::string text = std::string(before) + ch + "b";
      ASSERT_EQ(detection_sample(text), nfc(text)) << std::hex << static_cast<unsigned>(c) << " after " << before;
    }
  }
}

// ---------- detect_language around its identifier -----------------------------------

TEST(DetectLanguage, NothingLeftAfterTrimmingIsAutoWithoutAskingTheIdentifier) {
  for (const std::string text : {"", " ", "\t\n\r ", "\u3000\u00A0\uFEFF", "\n\n\n"}) {
    int calls = 0;
    const std::string code = detect_language(text, [&](std::string_view) -> std::optional<std::string> {
      ++calls;
      return "en";
    });
    EXPECT_EQ(code, "auto") << testing::PrintToString(text);
    EXPECT_EQ(calls, 0) << testing::PrintToString(text);
  }
}

TEST(DetectLanguage, HandsTheIdentifierTheSampleAndMapsItsAnswer) {
  const std::string text = "\n\t  " + repeat("\u00E9t\u00E9 ", 100) + "  \n";
  const std::vector<std::pair<std::optional<std::string>, std::string>> answers = {
      {"fr", "fr"}, {"zh-Hant", "zh-Hans"}, {"no", "auto"}, {"be", "auto"}, {std::nullopt, "auto"}};
  for (const auto& [answer, code] : answers) {
    std::vector<std::string> seen;
    EXPECT_EQ(detect_language(text,
                              [&](std::string_view sample) {
                                seen.emplace_back(sample);
                                return answer;
                              }),
              code);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], detection_sample(text));
    EXPECT_EQ(scalar_count(seen[0]), 200u);
  }
}

// ---------- the detector itself --------------------------------------------------------

struct Sentence {
  const char* code;
  const char* text;
};

// One everyday sentence in each language of the table.
const std::vector<Sentence> kSentences = {
    {"en", "The weather was lovely, so we walked to the station instead of taking the bus."},
    {"ru", "Вчера вечером мы долго гуляли по парку и разговаривали о будущем."},
    {"zh-Hans", "我们明天早上八点在学校门口见面，然后一起去博物馆。"},
    {"es", "Mañana por la tarde vamos a visitar a mis abuelos en el pueblo."},
    {"pt", "Não consegui encontrar as chaves do carro em lugar nenhum da casa."},
    {"it", "Abbiamo deciso di passare le vacanze estive in montagna quest'anno."},
    {"fr", "Nous avons passé une excellente soirée chez nos voisins hier soir."},
    {"de", "Könnten Sie mir bitte sagen, wie ich zum Hauptbahnhof komme?"},
    {"uk", "Ми поїхали до бабусі на вихідні, і там було дуже затишно."},
    {"ar", "ذهبنا إلى السوق في الصباح واشترينا الخضار والفواكه الطازجة."},
    {"hi", "कल शाम हम सब दोस्त मिलकर खाना खाने बाहर गए थे।"},
    {"ja", "昨日は友達と一緒に映画を見に行きました。とても面白かったです。"},
    {"pl", "Wczoraj wieczorem długo rozmawialiśmy o naszych planach na wakacje."},
    {"ko", "오늘은 날씨가 좋아서 친구들과 함께 공원에 산책을 갔습니다."},
    {"da", "Vi tog toget til København i weekenden og besøgte min søster."},
    {"sv", "Vi åkte till stugan i helgen och badade i sjön varje morgon."},
    {"fi", "Menimme viikonloppuna mökille ja saunoimme joka ilta järven rannalla."},
    {"tr", "Hafta sonu ailemle birlikte deniz kenarında uzun bir yürüyüş yaptık."},
    {"nl", "We zijn gisteren met de fiets naar het strand gegaan, het was heerlijk."},
    {"hu", "Tegnap este a barátaimmal elmentünk vacsorázni egy új étterembe."},
    {"cs", "Včera večer jsme šli s přáteli na procházku podél řeky."},
    {"el", "Χθες το βράδυ πήγαμε για φαγητό σε μια ταβέρνα κοντά στη θάλασσα."},
    {"bg", "Вчера следобед отидохме на разходка в планината с цялото семейство."},
    {"ro", "Ieri seară am mers cu prietenii la un restaurant nou din centrul orașului."},
    {"vi", "Hôm qua chúng tôi đã đi dạo quanh hồ và ăn kem cùng nhau."},
    {"th", "เมื่อวานนี้เราไปเที่ยวทะเลกับครอบครัวและกินอาหารทะเลอร่อยมาก"},
    {"id", "Kemarin sore kami pergi ke pasar untuk membeli sayur dan buah-buahan."},
};

TEST(DetectLanguage, RecognisesASentenceInEveryLanguageOfTheTable) {
  std::set<std::string> covered;
  for (const Sentence& s : kSentences) {
    EXPECT_EQ(detect_language(s.text), s.code) << s.text;
    covered.insert(s.code);
  }
  EXPECT_EQ(covered, kCodes);
}

TEST(DetectLanguage, LanguagesOutsideTheTableAreAuto) {
  for (const char* text : {
           // Norwegian (Bokmål), a close relative of Danish
           "Vi dro på hytta i helgen, og det regnet hele tiden, men vi koste oss likevel.",
           // Belarusian
           "Учора ўвечары мы доўга гулялі па парку і размаўлялі пра будучыню.",
           // Hebrew
           "אתמול בערב הלכנו לטייל בפארק ודיברנו הרבה על העתיד.",
           // Bengali
           "গতকাল সন্ধ্যায় আমরা পার্কে অনেকক্ষণ হাঁটলাম এবং ভবিষ্যৎ নিয়ে কথা বললাম।",
       })
    EXPECT_EQ(detect_language(text), "auto") << text;
}

TEST(DetectLanguage, TraditionalChineseIsSimplifiedChinese) {
  EXPECT_EQ(detect_language("我們明天早上八點在學校門口見面，然後一起去博物館。"), "zh-Hans");
  EXPECT_EQ(detect_language("這個檔案無法開啟"), "zh-Hans");
}

TEST(DetectLanguage, AScriptSettlesShortText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"안녕", "ko"},      {"설정", "ko"},         {"ありがとう", "ja"},
      {"カメラ", "ja"},    {"東京タワーへ", "ja"}, {"Firefoxの設定を開く", "ja"},
      {"你好", "zh-Hans"}, {"文件", "zh-Hans"},    {"设置", "zh-Hans"},
      {"สวัสดี", "th"},      {"Καλημέρα", "el"},     {"Ναι", "el"},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(detect_language(text), code) << text;
}

TEST(DetectLanguage, CommonWordsSettleShortTextCld2AloneGetsWrong) {
  // CLD2's plain call answers English for the first ones and nothing it
  // knows for the last ones.
  const std::vector<Sentence> cases = {
      {"es", "error al refrescar el directorio"},
      {"es", "Mostrar archivos ocultos"},
      {"fr", "Taille de la police"},
      {"de", "Standard Drucker"},
      {"nl", "Kleur van de tekst"},
      {"sv", "Visa dolda filer"},
      {"cs", "Barva textu"},
      {"tr", "Metin rengi"},
      {"es", "Color de fondo del texto"},
      {"da", "Farve på teksten"},
      {"pl", "Kolor tekstu"},
      {"bg", "Цвят на текста"},
  };
  for (const Sentence& s : cases) EXPECT_EQ(detect_language(s.text), s.code) << s.text;
}

// Short text in one of two close languages: a few of each pair, one a
// listed language and the other listed or not (then "auto": a relative is
// not folded into a listed language). The listed languages' sentences come
// from the Debian installation guide's translations, whose text the word
// table was not counted from and no rule was chosen on; the others were
// written for this test.
TEST(DetectLanguage, TellsCloseLanguagesApart) {
  const std::vector<Sentence> cases = {
      // Danish, Swedish, Norwegian
      {"da", "De største bidragydere"},
      {"da", "Opstart af installationsprogrammet"},
      {"da", "Skift nu til den anden side af linjen."},
      {"da", "Den følgende kommando bør virke."},
      {"sv", "Skapa en förkonfigurationsfil"},
      {"sv", "Välkommen till Debian"},
      {"sv", "Hämta filer från Debian-speglar"},
      {"da", "Vælg en fil og tryk på Gem."},
      {"auto", "Velg en fil og trykk på Lagre."},
      {"da", "Filerne blev slettet af en anden bruger"},
      {"auto", "Filene ble slettet av en annen bruker"},
      {"auto", "Hvor mye koster billetten til Bergen?"},
      {"auto", "Vi må huske å kjøpe melk og brød."},
      {"auto", "Det var veldig hyggelig å treffe deg igjen."},
      // Spanish, Portuguese
      {"es", "Advertencia: Inseguro, no recomendado."},
      {"es", "Siguientes pasos y dónde continuar"},
      {"es", "Ahora toca particionar los discos."},
      {"pt", "As predefinições também podem variar."},
      {"pt", "Se estiver inseguro opte pelo primeiro."},
      {"pt", "Selecionar a linguagem de instalação."},
      // Russian, Bulgarian (and Ukrainian, which shares many short words)
      {"ru", "Разметка дисков в Debian"},
      {"ru", "Дисковое пространство, необходимое для задач"},
      {"ru", "Проверьте, что все кабели подключены."},
      {"bg", "Къде е най-близката аптека?"},
      {"bg", "Не мога да намеря ключовете си."},
      {"bg", "Благодаря ви за помощта."},
      {"bg", "Трябва да рестартирате компютъра."},
      // Czech, Slovak
      {"cs", "Co takový manažer dělá?"},
      {"cs", "Jak Linux pojmenovává pevné disky"},
      {"cs", "Zvolíte jazyk pro instalaci."},
      {"auto", "Môžete mi povedať, kde je stanica?"},
      {"auto", "Tento súbor sa nedá otvoriť."},
      // Indonesian, Malay
      {"id", "Kecepatan bicara baku cukup lambat."},
      {"id", "Berikut adalah contoh kehidupan nyata."},
      {"id", "Berkas ini tidak bisa dibuka karena rusak."},
      {"auto", "Fail ini tidak boleh dibuka kerana rosak."},
      {"auto", "Sila masukkan kata laluan anda sekali lagi."},
      {"auto", "Tetapan rangkaian tidak dapat disimpan sebentar tadi."},
      // Japanese in kanji alone, Chinese in either script
      {"ja", "東京大学"},
      {"ja", "自動車保険"},
      {"ja", "図書館利用案内"},
      {"ja", "駅前広場"},
      {"zh-Hans", "这个文件"},
      {"zh-Hans", "经济发展"},
      {"zh-Hans", "檔案"},
      // Too few characters to tell: the catalogue's reading, Chinese.
      {"zh-Hans", "今天"},
      {"zh-Hans", "今天天"},
  };
  for (const Sentence& s : cases) EXPECT_EQ(detect_language(s.text), s.code) << s.text;
}

TEST(DetectLanguage, LongMalayIsNotIndonesian) {
  // Long enough for CLD2 to be sure, and full of words both languages
  // share, which the word table knows better in Indonesian.
  const std::string malay =
      "Tak cukup memori untuk memuatkan fail imej. Cuba tutup aplikasi lain untuk membebaskan memori, "
      "kemudian buka semula fail tersebut. Jika masalah ini berterusan, sila hubungi pentadbir sistem anda.";
  const std::string indonesian =
      "Memori tidak cukup untuk memuat berkas gambar. Coba tutup aplikasi lain untuk membebaskan memori, "
      "lalu buka kembali berkas tersebut. Jika masalah ini berlanjut, silakan hubungi administrator sistem Anda.";
  EXPECT_EQ(detect_language(malay), "auto");
  EXPECT_EQ(detect_language(indonesian), "id");
}

TEST(DetectLanguage, StressMarksDoNotSplitWords) {
  // Russian and Bulgarian textbooks mark the stressed vowel with U+0301,
  // which composes with no Cyrillic letter.
  EXPECT_EQ(detect_language("Сего\u0301дня мы до\u0301лго гуля\u0301ли по па\u0301рку."), "ru");
  EXPECT_EQ(detect_language("Вче\u0301ра следо\u0301бед отидо\u0301хме на разхо\u0301дка."), "bg");
}

TEST(DetectLanguage, OnlyTheFirst200CharactersCount) {
  const std::string english =
      "This report describes how the committee reviewed every application received during the "
      "spring term and explains the criteria that were used to rank the candidates fairly.";
  const std::string french = repeat(
      " Nous avons examiné chaque dossier avec beaucoup d'attention et nous vous remercions de votre patience.", 20);
  ASSERT_GE(scalar_count(english), 150u);
  std::string text = english;
  while (scalar_count(text) < 200) text += " and more";
  EXPECT_EQ(detect_language(text + french), "en");
  EXPECT_EQ(detect_language(repeat(" \n\t", 500) + text + french), "en");
  EXPECT_EQ(detect_language(french + text), "fr");
}

TEST(DetectLanguage, TextWithoutLettersIsAuto) {
  for (const char* text : {"12345", "3.14 + 2.72 = 5.86", "!!! ??? ...", "😀😀😀", "---", "\xFF\xFE"})
    EXPECT_EQ(detect_language(text), "auto") << text;
}

TEST(DetectLanguage, MalformedUtf8NeverCrashesAndGivesACodeOrAuto) {
  std::set<std::string> allowed = kCodes;
  allowed.insert("auto");
  // Every cut of multilingual text, which splits multi-byte sequences.
  const std::string mixed = std::string(kSentences[2].text) + kSentences[13].text + kSentences[1].text +
                            kSentences[25].text + kSentences[6].text;
  for (std::size_t cut = 0; cut <= mixed.size(); ++cut) {
    const std::string part = mixed.substr(0, cut);
    EXPECT_TRUE(allowed.contains(detect_language(part))) << cut;
    EXPECT_TRUE(allowed.contains(detect_language(part + "\xE4" + mixed.substr(cut)))) << cut;
  }
  // Random bytes, and random bytes over text, from a fixed seed.
  std::mt19937 rng(20240607);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> length(0, 700);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes(length(rng), '\0');
    for (char& b : bytes) b = static_cast<char>(byte(rng));
    if (round % 2 == 1) {
      std::string text = mixed;
      for (std::size_t i = 0; i < text.size(); i += 1 + length(rng) % 23) text[i] = static_cast<char>(byte(rng));
      bytes = text;
    }
    const std::string sample = detection_sample(bytes);
    EXPECT_TRUE(valid_utf8(sample));
    EXPECT_LE(scalar_count(sample), 200u);
    EXPECT_TRUE(allowed.contains(detect_language(bytes))) << round;
  }
}

TEST(DetectLanguage, CallsOnManyThreadsAtOnceAnswerAsOneAtATime) {
  // The first calls race to build the word table; CLD2 keeps no state.
  std::vector<std::string> expected;
  std::vector<std::string> texts;
  for (const Sentence& s : kSentences) texts.emplace_back(s.text);
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (auto& answers : got)
    threads.emplace_back([&texts, &answers] {
      for (int round = 0; round < 20; ++round)
        for (const std::string& t : texts) answers.push_back(detect_language(t));
    });
  for (std::thread& t : threads) t.join();
  for (int round = 0; round < 20; ++round)
    for (const std::string& t : texts) expected.push_back(detect_language(t));
  for (const auto& answers : got) EXPECT_EQ(answers, expected);
}

}  // namespace
}  // namespace vellumbird
