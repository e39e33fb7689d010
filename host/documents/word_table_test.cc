#include "host/documents/word_table.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumbird::word_table {
namespace {

constexpr char kWordText[] =
#include "host/documents/language_words.inc"
    ;

// What the program holds: the packer's output, as the build made it.
#include "host/documents/language_words_packed.inc"

std::string_view text() { return {kWordText, sizeof kWordText - 1}; }

TEST(WordTableTest, ProgramHoldsTheTablePackedFromTheText) {
  const Packed packed = pack(text());
  ASSERT_EQ(std::size(kPackedLanguages), packed.languages.size());
  for (std::size_t i = 0; i < packed.languages.size(); ++i) EXPECT_EQ(kPackedLanguages[i], packed.languages[i]);
  // The escapes of the generated source read back as the very bytes packed.
  ASSERT_EQ(sizeof kPackedEntries - 1, packed.entries.size());
  EXPECT_TRUE(std::equal(packed.entries.begin(), packed.entries.end(), kPackedEntries));
  EXPECT_EQ(kPackedEntries[packed.entries.size()], 0);
  ASSERT_EQ(std::size(kPackedSlots), packed.slots.size());
  EXPECT_TRUE(std::equal(packed.slots.begin(), packed.slots.end(), kPackedSlots));
}

// Every word of the text is found in the program's table with exactly the
// scores its line gives, read here the plain way.
TEST(WordTableTest, EveryWordLooksUpToTheScoresOfItsLine) {
  const View view(kPackedLanguages, {kPackedEntries, sizeof kPackedEntries - 1}, kPackedSlots);
  std::string_view rest = text().substr(text().find('\n') + 1);
  std::size_t words = 0, long_words = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string line(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    const std::string word = line.substr(0, tab);
    const auto found = view.find(word);
    if (word.size() > kMaxWordBytes) {
      EXPECT_FALSE(found) << word;
      ++long_words;
      continue;
    }
    ++words;
    ASSERT_TRUE(found) << word;
    std::string scores;
    for (std::size_t k = 0; k < found->count; ++k)
      scores += (k ? " " : "") + std::to_string(found->language(k)) + ":" +
                std::to_string(found->score(k) + kAbsentWordScore);
    EXPECT_EQ(line.substr(tab + 1), scores) << word;
  }
  EXPECT_GT(words, 50000u);
  for (const std::string_view absent : {"", "zzzqqq", "thezzz"}) EXPECT_FALSE(view.find(absent)) << absent;
  EXPECT_TRUE(view.find("the"));
}

TEST(WordTableTest, PacksASmallTableAndItsEdges) {
  const std::string long_word(kMaxWordBytes + 1, 'a');
  const Packed packed = pack("languages en de\nder\t1:-20\nthe\t0:-10 1:-139\n\n" + long_word + "\t0:-1\n");
  EXPECT_EQ(packed.languages, (std::vector<std::string>{"en", "de"}));
  const std::vector<std::string_view> languages(packed.languages.begin(), packed.languages.end());
  const View view(languages, packed.entries, packed.slots);
  const auto the = view.find("the");
  ASSERT_TRUE(the);
  ASSERT_EQ(the->count, 2u);
  EXPECT_EQ(the->language(1), 1u);
  EXPECT_EQ(the->score(1), 1);  // one above the score of a word missing from the list
  EXPECT_FALSE(view.find(long_word));
  EXPECT_FALSE(view.find("de"));
  EXPECT_GE(packed.slots.size(), 2 * 2u + 1);
}

}  // namespace
}  // namespace vellumbird::word_table
