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
    EXPECT_EQ(detection_sample(s + s + "a" + s + "b" + s + s), "a" + s + "b") << testing::PrintToString(s);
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
      {"你好", "zh-Hans"}, {"文件", "zh-Hans"},    {"設定", "zh-Hans"},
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
