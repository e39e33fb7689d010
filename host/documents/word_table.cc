#include "host/documents/word_table.h"

#include <cstdio>
#include <utility>

namespace vellumbird::word_table {
namespace {

int parse_int(std::string_view s) {
  int sign = 1, v = 0;
  if (!s.empty() && s[0] == '-') {
    sign = -1;
    s.remove_prefix(1);
  }
  for (const char ch : s) v = v * 10 + (ch - '0');
  return sign * v;
}

// Splits off the text before `sep` (all of it when there is none).
std::string_view take_until(std::string_view& s, char sep) {
  const std::size_t at = s.find(sep);
  const std::string_view head = s.substr(0, at);
  s.remove_prefix(at == std::string_view::npos ? s.size() : at + 1);
  return head;
}

}  // namespace

Packed pack(std::string_view text) {
  Packed table;
  std::string_view header = take_until(text, '\n');  // "languages en ru ..."
  take_until(header, ' ');
  while (!header.empty()) table.languages.emplace_back(take_until(header, ' '));

  auto& entries = table.entries;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> words;  // hash, entry
  while (!text.empty()) {
    std::string_view line = take_until(text, '\n');
    if (line.empty()) continue;
    const std::string_view word = take_until(line, '\t');
    if (word.size() > kMaxWordBytes) continue;
    words.emplace_back(hash_word(word), static_cast<std::uint32_t>(entries.size()));
    entries.push_back(static_cast<unsigned char>(word.size()));
    entries.insert(entries.end(), word.begin(), word.end());
    const std::size_t count_at = entries.size();
    entries.push_back(0);
    while (!line.empty()) {
      std::string_view item = take_until(line, ' ');
      const int language = parse_int(take_until(item, ':'));
      const auto score = static_cast<std::uint16_t>(parse_int(item) - kAbsentWordScore);
      entries.insert(entries.end(), {static_cast<unsigned char>(language), static_cast<unsigned char>(score & 0xFF),
                                     static_cast<unsigned char>(score >> 8)});
      ++entries[count_at];  // at most one score per language: fewer than 256
    }
  }
  std::size_t capacity = 1;
  while (capacity < 2 * words.size() + 1) capacity *= 2;
  table.slots.resize(capacity);
  const std::size_t mask = capacity - 1;
  for (const auto& [hash, entry] : words) {
    std::size_t i = hash & mask;
    while (table.slots[i].entry != kEmptySlot) i = (i + 1) & mask;
    table.slots[i] = {static_cast<std::uint32_t>(hash >> 32), entry};
  }
  return table;
}

std::string to_cpp(const Packed& table) {
  std::string out =
      "// Packed from language_words.inc when the program is built (word_table_packer): do not edit.\n"
      "inline constexpr std::string_view kPackedLanguages[] = {";
  for (const auto& language : table.languages) out += "\"" + language + "\",";
  out += "};\n";

  // Octal escapes always three digits long, so that no digit after one is
  // read as part of it; letters and digits as they are, which keeps the
  // words legible and the file small.
  out += "inline constexpr unsigned char kPackedEntries[" + std::to_string(table.entries.size() + 1) + "] =\n\"";
  std::size_t column = 0;
  for (const unsigned char b : table.entries) {
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
      out += static_cast<char>(b);
      column += 1;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", b);
      out += escaped;
      column += 4;
    }
    if (column >= 100) {
      out += "\"\n\"";
      column = 0;
    }
  }
  out += "\";\n";

  out += "inline constexpr Slot kPackedSlots[" + std::to_string(table.slots.size()) + "] = {\n";
  for (std::size_t i = 0; i < table.slots.size(); ++i) {
    const Slot& slot = table.slots[i];
    out += slot.entry == kEmptySlot ? std::string("{},")
                                    : "{" + std::to_string(slot.tag) + "u," + std::to_string(slot.entry) + "u},";
    if (i % 8 == 7) out += '\n';
  }
  out += "};\n";
  return out;
}

}  // namespace vellumbird::word_table
