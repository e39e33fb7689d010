#include "host/ai/stream_chunk_scan.h"

#include <cstddef>
#include <string>

#include "host/common/unicode_text.h"

namespace vellumbird::ai {
namespace {

// Far deeper than any chunk a service sends and far below kMaxJsonDepth, so a
// line read here can never be one the full reader refuses as too deep.
constexpr int kMaxDepth = 32;

// Longest number read here: with at most two exponent digits, every such
// number is a finite double, as it is for the full parser.
constexpr std::ptrdiff_t kMaxNumberLength = 64;

// What a value was, as far as the shape of a chunk cares.
enum class ValueType { string, null, falsity, other };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads JSON from the start of a text. Every function returns false when
// the text is not well-formed or leaves the usual ground; the caller then
// gives the whole line to the full parser.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool at_end() {
    skip_space();
    return p_ == end_;
  }

  char peek() {
    skip_space();
    return p_ < end_ ? *p_ : '\0';
  }

  // An object whose values sit `depth` containers deep; `on_member(key)`
  // reads each value.
  template <class OnMember>
  bool object(int depth, OnMember on_member) {
    if (depth > kMaxDepth || !take('{')) return false;
    if (take('}')) return true;
    do {
      std::string_view key;
      if (peek() != '"' || !plain_text(key) || !take(':') || !on_member(key)) return false;
    } while (take(','));
    return take('}');
  }

  // An array whose elements sit `depth` containers deep; `on_element(index)`
  // reads each element.
  template <class OnElement>
  bool array(int depth, OnElement on_element) {
    if (depth > kMaxDepth || !take('[')) return false;
    if (take(']')) return true;
    std::size_t index = 0;
    do {
      if (!on_element(index++)) return false;
    } while (take(','));
    return take(']');
  }

  // Any value, `depth` containers deep; a string's text goes to `text` when
  // it is given.
  bool value(int depth, ValueType& type, std::string* text = nullptr) {
    type = ValueType::other;
    switch (peek()) {
      case '"':
        type = ValueType::string;
        return string(text);
      case '{':
        return object(depth + 1, [&](std::string_view) { return skip(depth + 1); });
      case '[':
        return array(depth + 1, [&](std::size_t) { return skip(depth + 1); });
      case 't':
        return literal("true");
      case 'f':
        type = ValueType::falsity;
        return literal("false");
      case 'n':
        type = ValueType::null;
        return literal("null");
      default:
        return number();
    }
  }

  bool skip(int depth) {
    ValueType ignored;
    return value(depth, ignored);
  }

  // A string (a key, or a short value) as it stands between its quotes, when
  // it holds only ASCII without escapes; keys are compared after unescaping
  // by the full parser, so one with an escape is left to it.
  bool plain_text(std::string_view& text) {
    const char* start = ++p_;
    while (p_ < end_ && *p_ != '"') {
      const auto c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }

 private:
  bool take(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool number() {
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (p_ < end_ && is_digit(*p_)) {
      while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const char* digits = p_;
      while (p_ < end_ && is_digit(*p_)) ++p_;
      if (p_ == digits || p_ - digits > 2) return false;
    }
    return p_ - start <= kMaxNumberLength;
  }

  bool hex4(char32_t& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
      const char c = *p_;
      unit <<= 4;
      if (is_digit(c))
        unit |= static_cast<char32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        unit |= static_cast<char32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        unit |= static_cast<char32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  // The scalar of a \u escape (the "\u" already read), joining a surrogate
  // pair; an unpaired surrogate is malformed, as for the full parser.
  bool escaped_scalar(char32_t& scalar) {
    if (!hex4(scalar)) return false;
    if (scalar >= 0xDC00 && scalar <= 0xDFFF) return false;
    if (scalar < 0xD800 || scalar > 0xDBFF) return true;
    char32_t low = 0;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
    return true;
  }

  bool string(std::string* out) {
    ++p_;  // the opening quote
    while (true) {
      const char* run = p_;
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
        ++p_;
      }
      if (out) out->append(run, p_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        // Invalid UTF-8 is left to the full reader, which replaces it.
        const DecodedScalar scalar = next_scalar(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
        if (!scalar.well_formed) return false;
        if (out) out->append(p_, scalar.bytes);
        p_ += scalar.bytes;
        continue;
      }
      if (++p_ == end_) return false;  // past the backslash
      char plain = 0;
      switch (*p_++) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u': {
          char32_t scalar = 0;
          if (!escaped_scalar(scalar)) return false;
          if (out) append_utf8(*out, scalar);
          continue;
        }
        default:
          return false;
      }
      if (out) out->push_back(plain);
    }
  }

  const char* p_;
  const char* end_;
};

// A key met twice keeps its last value in the full parser; such a chunk is
// left to it rather than followed here.
bool first_time(bool& seen) {
  if (seen) return false;
  seen = true;
  return true;
}

// What the chunk's members said, gathered as they come in any order.
struct Chunk {
  bool shaped = true;  // still a stream chunk: every check held so far
  bool seen_choices = false;
  bool seen_id = false;
  bool seen_error = false;
  bool seen_object = false;
  std::size_t choices = 0;
  bool content_is_text = false;
  std::string content;
  std::string reasoning_content;
  std::string reasoning;

  // Depths: the chunk's members sit 1 deep, a choice's 3, a delta's 4.
  bool member(Scanner& scan, std::string_view key) {
    ValueType type;
    if (key == "choices") {
      if (!first_time(seen_choices)) return false;
      if (scan.peek() != '[') return not_shaped(scan.skip(1));
      return scan.array(2, [&](std::size_t index) {
        ++choices;
        if (scan.peek() != '{') return not_shaped(scan.skip(2));
        return choice(scan, index == 0);
      });
    }
    if (key == "id") {
      if (!first_time(seen_id) || !scan.value(1, type)) return false;
      if (type != ValueType::string && type != ValueType::null) shaped = false;
      return true;
    }
    if (key == "error") {
      // A failure, unless null or false: the full reader words it.
      if (!first_time(seen_error) || !scan.value(1, type)) return false;
      return type == ValueType::null || type == ValueType::falsity;
    }
    if (key == "object") {
      // Read in place: the usual "chat.completion.chunk" is not worth a copy,
      // and a text with escapes or beyond ASCII is left to the full parser.
      if (!first_time(seen_object)) return false;
      if (scan.peek() != '"') return scan.skip(1);
      std::string_view text;
      return scan.plain_text(text) && text != "error";
    }
    return scan.skip(1);
  }

  bool choice(Scanner& scan, bool first) {
    bool seen_finish = false;
    bool seen_delta = false;
    const bool read = scan.object(3, [&](std::string_view key) {
      ValueType type;
      if (key == "finish_reason") {
        if (!first_time(seen_finish) || !scan.value(3, type)) return false;
        if (type != ValueType::string && type != ValueType::null) shaped = false;
        return true;
      }
      if (key == "delta") {
        if (!first_time(seen_delta)) return false;
        if (scan.peek() != '{') return not_shaped(scan.skip(3));
        return delta(scan, first);
      }
      return scan.skip(3);
    });
    if (!seen_delta) shaped = false;
    return read;
  }

  bool delta(Scanner& scan, bool first) {
    bool seen_content = false;
    bool seen_reasoning_content = false;
    bool seen_reasoning = false;
    return scan.object(4, [&](std::string_view key) {
      ValueType type;
      if (key == "content") {
        if (!first_time(seen_content) || !scan.value(4, type, first ? &content : nullptr)) return false;
        if (type == ValueType::string && first) content_is_text = true;
        if (type != ValueType::string && type != ValueType::null) shaped = false;
        return true;
      }
      if (key == "reasoning_content" || key == "reasoning") {
        bool& seen = key == "reasoning" ? seen_reasoning : seen_reasoning_content;
        std::string& text = key == "reasoning" ? reasoning : reasoning_content;
        // Only a text counts; anything else leaves it empty.
        std::string read;
        if (!first_time(seen) || !scan.value(4, type, first ? &read : nullptr)) return false;
        if (type == ValueType::string) text = std::move(read);
        return true;
      }
      return scan.skip(4);
    });
  }

  bool not_shaped(bool read) {
    shaped = false;
    return read;
  }

  StreamLine result() {
    if (!shaped || !seen_choices || choices == 0) return {};
    std::string thinking = !reasoning_content.empty() ? std::move(reasoning_content) : std::move(reasoning);
    if (content_is_text) return {StreamLine::Kind::content, std::move(content), std::move(thinking)};
    if (!thinking.empty()) return {StreamLine::Kind::reasoning, {}, std::move(thinking)};
    return {};
  }
};

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::optional<StreamLine> read_usual_stream_line(std::string_view line) {
  // Only ASCII white space is trimmed here: any other byte at either end
  // (other white space, invalid UTF-8) leaves the line to the full reader.
  while (!line.empty() && is_ascii_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_ascii_space(line.back())) line.remove_suffix(1);
  if (line.starts_with("data: ")) line.remove_prefix(6);

  Scanner scan(line);
  if (scan.peek() != '{') return std::nullopt;
  Chunk chunk;
  if (!scan.object(1, [&](std::string_view key) { return chunk.member(scan, key); }) || !scan.at_end())
    return std::nullopt;
  return chunk.result();
}

}  // namespace vellumbird::ai
