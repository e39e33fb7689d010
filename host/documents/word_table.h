// The word table of language detection, laid out as its lookup reads it
// (module host/documents): an open-addressing hash (one probe, rarely two,
// per word). A slot holds part of the word's hash and where its entry
// starts; the entry holds the word and its scores side by side. Small slots
// and one entry per word keep a lookup to about two cache misses, which is
// most of what a word costs.
//
// The table is written in text (language_words.inc, by make_word_table.py)
// and packed when the program is built (word_table_packer): the program
// holds the packed table as constant data, so a first detection parses
// nothing, and only the pages a lookup touches are ever read in.
//
// Thread-safe: views are immutable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumbird::word_table {

// Scores are natural logarithms of a word's share of its language's words,
// in tenths (see make_word_table.py). A known word missing from a
// language's list counts kAbsentWordScore there.
inline constexpr int kAbsentWordScore = -140;
inline constexpr std::size_t kMaxWordBytes = 64;  // longer tokens are no common words
inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFF;

struct Slot {
  std::uint32_t tag = 0;  // the high half of the word's hash
  std::uint32_t entry = kEmptySlot;
  friend bool operator==(const Slot&, const Slot&) = default;
};

inline std::uint64_t hash_word(std::string_view w) {  // FNV-1a
  std::uint64_t h = 1469598103934665603ull;
  for (const char ch : w) h = (h ^ static_cast<std::uint8_t>(ch)) * 1099511628211ull;
  return h;
}

// A packed table over storage it does not own. An entry: the word's length
// in bytes, the word, the number of scores, then for each its language and
// its score minus kAbsentWordScore (two bytes, low byte first). The slots
// are a power of two, at most half of them full.
class View {
 public:
  struct Scores {
    const unsigned char* at;
    std::size_t count;
    std::size_t language(std::size_t k) const { return at[3 * k]; }
    // The score above kAbsentWordScore, which is the same for all languages.
    int score(std::size_t k) const {
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[3 * k + 1] | at[3 * k + 2] << 8));
    }
  };

  constexpr View(std::span<const std::string_view> languages, std::span<const unsigned char> entries,
                 std::span<const Slot> slots)
      : languages_(languages), entries_(entries), slots_(slots), mask_(slots.size() - 1) {}

  std::size_t language_count() const { return languages_.size(); }
  std::string_view language(std::size_t i) const { return languages_[i]; }

  std::optional<Scores> find(std::string_view word) const {
    const std::uint64_t h = hash_word(word);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.entry == kEmptySlot) return std::nullopt;
      if (slot.tag != tag) continue;
      const unsigned char* e = entries_.data() + slot.entry;
      if (e[0] == word.size() && std::equal(word.begin(), word.end(), e + 1,
                                            [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        return Scores{e + 2 + word.size(), e[1 + word.size()]};
    }
  }

 private:
  std::span<const std::string_view> languages_;
  std::span<const unsigned char> entries_;
  std::span<const Slot> slots_;
  std::size_t mask_;
};

// A table packed from its text form, owning its storage.
struct Packed {
  std::vector<std::string> languages;
  std::vector<unsigned char> entries;
  std::vector<Slot> slots;
};

// Packs the text form: a line "languages CODE CODE ...", then one line per
// word, "word TAB index:score index:score ...". Words longer than
// kMaxWordBytes are left out (never looked up).
Packed pack(std::string_view text);

// The C++ definitions of `table` as constants named kPackedLanguages,
// kPackedEntries and kPackedSlots, for the program to include.
std::string to_cpp(const Packed& table);

}  // namespace vellumbird::word_table
