/*
 * Turns the bytes of a response body into UTF-8 text. decode_body_text chooses the encoding: a
 * byte order mark wins, then the charset of the content type looked up in kLabels, then UTF-8.
 * decode_as sends the body to a decoder written here or, through kIconvNames, to iconv.
 * Undecodable input becomes U+FFFD instead of an error, so a caller gets text for any body.
 * shown_text stands apart and shortens text for display.
 */
#include "host/ai/charset_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "host/common/unicode_text.h"

namespace vellumbird::ai {
namespace {

// Label -> encoding name, from the WHATWG Encoding Standard, sorted by label.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"866", "IBM866"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"arabic", "ISO-8859-6"},
    {"ascii", "windows-1252"},
    {"asmo-708", "ISO-8859-6"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"chinese", "GBK"},
    {"cn-big5", "Big5"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp819", "windows-1252"},
    {"cp866", "IBM866"},
    {"csbig5", "Big5"},
    {"cseuckr", "EUC-KR"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"csgb2312", "GBK"},
    {"csibm866", "IBM866"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"csiso2022kr", "replacement"},
    {"csiso58gb231280", "GBK"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csiso88598e", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"csisolatin1", "windows-1252"},
    {"csisolatin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"csisolatin5", "windows-1254"},
    {"csisolatin6", "ISO-8859-10"},
    {"csisolatin9", "ISO-8859-15"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"csisolatingreek", "ISO-8859-7"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"cskoi8r", "KOI8-R"},
    {"csksc56011987", "EUC-KR"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "Shift_JIS"},
    {"csunicode", "UTF-16LE"},
    {"cyrillic", "ISO-8859-5"},
    {"dos-874", "windows-874"},
    {"ecma-114", "ISO-8859-6"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"euc-jp", "EUC-JP"},
    {"euc-kr", "EUC-KR"},
    {"gb18030", "gb18030"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"hebrew", "ISO-8859-8"},
    {"hz-gb-2312", "replacement"},
    {"ibm819", "windows-1252"},
    {"ibm866", "IBM866"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"iso-2022-kr", "replacement"},
    {"iso-8859-1", "windows-1252"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-8859-11", "windows-874"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-100", "windows-1252"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso-ir-148", "windows-1254"},
    {"iso-ir-149", "EUC-KR"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso-ir-58", "GBK"},
    {"iso8859-1", "windows-1252"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso8859-11", "windows-874"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso88591", "windows-1252"},
    {"iso885910", "ISO-8859-10"},
    {"iso885911", "windows-874"},
    {"iso885913", "ISO-8859-13"},
    {"iso885914", "ISO-8859-14"},
    {"iso885915", "ISO-8859-15"},
    {"iso88592", "ISO-8859-2"},
    {"iso88593", "ISO-8859-3"},
    {"iso88594", "ISO-8859-4"},
    {"iso88595", "ISO-8859-5"},
    {"iso88596", "ISO-8859-6"},
    {"iso88597", "ISO-8859-7"},
    {"iso88598", "ISO-8859-8"},
    {"iso88599", "windows-1254"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-15", "ISO-8859-15"},
    {"iso_8859-1:1987", "windows-1252"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"koi8_r", "KOI8-R"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"l1", "windows-1252"},
    {"l2", "ISO-8859-2"},
    {"l3", "ISO-8859-3"},
    {"l4", "ISO-8859-4"},
    {"l5", "windows-1254"},
    {"l6", "ISO-8859-10"},
    {"l9", "ISO-8859-15"},
    {"latin1", "windows-1252"},
    {"latin2", "ISO-8859-2"},
    {"latin3", "ISO-8859-3"},
    {"latin4", "ISO-8859-4"},
    {"latin5", "windows-1254"},
    {"latin6", "ISO-8859-10"},
    {"logical", "ISO-8859-8-I"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"replacement", "replacement"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"tis-620", "windows-874"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"unicodefeff", "UTF-16LE"},
    {"unicodefffe", "UTF-16BE"},
    {"us-ascii", "windows-1252"},
    {"utf-16", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},
    {"utf-16le", "UTF-16LE"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"visual", "ISO-8859-8"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"windows-31j", "Shift_JIS"},
    {"windows-874", "windows-874"},
    {"windows-949", "EUC-KR"},
    {"x-cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},
    {"x-cp1252", "windows-1252"},
    {"x-cp1253", "windows-1253"},
    {"x-cp1254", "windows-1254"},
    {"x-cp1255", "windows-1255"},
    {"x-cp1256", "windows-1256"},
    {"x-cp1257", "windows-1257"},
    {"x-cp1258", "windows-1258"},
    {"x-euc-jp", "EUC-JP"},
    {"x-gbk", "GBK"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"x-sjis", "Shift_JIS"},
    {"x-unicode20utf8", "UTF-8"},
    {"x-user-defined", "x-user-defined"},
    {"x-x-big5", "Big5"},
};

// The standard's encodings under the names glibc's iconv knows them by. The
// standard's GBK decoder is its gb18030 decoder; its Shift_JIS and EUC-KR are
// Microsoft's code pages 932 and 949; ISO-8859-8-I decodes as ISO-8859-8.
constexpr std::pair<std::string_view, const char*> kIconvNames[] = {
    {"Big5", "BIG5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"EUC-KR", "CP949"},
    {"GBK", "GB18030"},
    {"IBM866", "IBM866"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"Shift_JIS", "CP932"},
    {"gb18030", "GB18030"},
    {"macintosh", "MACINTOSH"},
    {"windows-1250", "CP1250"},
    {"windows-1251", "CP1251"},
    {"windows-1253", "CP1253"},
    {"windows-1254", "CP1254"},
    {"windows-1255", "CP1255"},
    {"windows-1256", "CP1256"},
    {"windows-1257", "CP1257"},
    {"windows-1258", "CP1258"},
    {"windows-874", "WINDOWS-874"},
    {"x-mac-cyrillic", "MAC-CYRILLIC"},
};

// encoding_for_label searches the table by halves, so an entry out of place must stop the build.
// The order is by byte value: "iso_8859-15" comes before "iso_8859-1:1987" because '5' is below
// ':'. Labels also have to be lower case, which this doesn't check, since the key is lowered
// before the search.
static_assert(std::is_sorted(std::begin(kLabels), std::end(kLabels),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

// windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The vertical tab is not in the set, unlike in isspace(), and the locale plays no part.
bool is_ascii_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The result is a view into the caller's text and lives no longer than it. The empty checks keep
// front() and back() valid when the text is white space only.
std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_white(s.back())) s.remove_suffix(1);
  return s;
}

// Changes A to Z only, whatever the locale; the bytes of non-ASCII characters pass through as they
// are.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Cannot fail, since each byte has a character: 0x80 takes entry 0 of the table and gives U+20AC,
// 0xE9 is above the table and gives U+00E9. The five bytes the code page leaves undefined, such as
// 0x81, become the control character of the same value.
std::string decode_windows_1252(std::string_view body) {
  std::string out;
  // A lower bound only: a byte from 0x80 up grows to two or three bytes of UTF-8.
  out.reserve(body.size());
  for (char ch : body) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x80)
      out += ch;
    else if (b < 0xA0)
      append_utf8(out, kWindows1252High[b - 0x80]);
    else
      append_utf8(out, b);
  }
  return out;
}

// Maps the upper half into the private use area, 0x80 to U+F780 and 0xFF to U+F7FF, so the
// original byte can be told from the character.
std::string decode_x_user_defined(std::string_view body) {
  std::string out;
  for (char ch : body) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x80)
      out += ch;
    else
      append_utf8(out, 0xF780 + b - 0x80);
  }
  return out;
}

// Reads two bytes at a time and holds a high surrogate back until the next unit shows whether it
// has a partner. The caller has already removed a byte order mark if one led to the choice of this
// decoder.
std::string decode_utf16(std::string_view body, bool big_endian) {
  std::string out;
  std::optional<char16_t> lead;  // a high surrogate waiting for its pair
  std::size_t i = 0;
  // Written as i + 1 < size because size - 1 would wrap around on an empty body. With an odd
  // length the loop stops with i on the last byte.
  for (; i + 1 < body.size(); i += 2) {
    const auto b0 = static_cast<std::uint8_t>(body[i]), b1 = static_cast<std::uint8_t>(body[i + 1]);
    // The bytes 3D D8 give 0xD83D in little endian and 0x3DD8 in big endian.
    const auto unit = static_cast<char16_t>(big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // For D83D DE00: 0x3D shifted by ten is 0xF400, plus 0x10000 and 0x200 makes U+1F600.
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(*lead) - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      // The waiting surrogate had no partner. The current unit is not used up by this: it goes on
      // to the test below and may itself be a new high surrogate.
      append_utf8(out, 0xFFFD);
      lead.reset();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
      lead = unit;
    else
      append_utf8(out, unit);  // a lone low surrogate becomes U+FFFD here
  }
  // A surrogate still waiting and an odd last byte together give a single U+FFFD.
  if (lead || i < body.size()) append_utf8(out, 0xFFFD);
  return out;
}

// Decodes through iconv; a byte iconv refuses becomes U+FFFD and decoding
// resumes after it.
std::string decode_with_iconv(std::string_view body, const char* name) {
  // The descriptor carries conversion state, so each call opens its own and closes it at the end.
  iconv_t cd = iconv_open("UTF-8", name);
  // An encoding this iconv doesn't provide is read as UTF-8; there is no descriptor to close yet.
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8_lossy(body);
  std::string out;
  std::array<char, 4096> buffer;
  // iconv takes a non-const pointer but only reads the input.
  char* in = const_cast<char*>(body.data());
  std::size_t in_left = body.size();
  while (in_left > 0) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    // Advances `in` and `dst` and lowers both counts, also when it fails, so the next round
    // resumes where this one stopped.
    const std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    // Stored before the result is looked at: what was converted ahead of an error is valid output.
    out.append(buffer.data(), buffer.size() - dst_left);
    if (r != static_cast<std::size_t>(-1)) continue;
    // Only the buffer was full; the next round goes on with an empty one.
    if (errno == E2BIG) continue;
    append_utf8(out, 0xFFFD);
    // One U+FFFD stands for the whole unfinished character, and its bytes are dropped.
    if (errno == EINVAL) break;  // the body ends inside a character
    // The pointer and the count have to move together; without this step iconv would refuse the
    // same byte forever.
    ++in;                        // EILSEQ: skip the offending byte
    --in_left;
    // Puts the descriptor back into its initial state, so a stateful encoding such as ISO-2022-JP
    // starts again from its default character set after a bad byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush a stateful encoding's shift sequence.
  char* dst = buffer.data();
  std::size_t dst_left = buffer.size();
  // With no input but an output buffer, iconv also writes out a character it held back because the
  // next one might have combined with it.
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer.data(), buffer.size() - dst_left);
  iconv_close(cd);
  // A last pass, so that the result is valid UTF-8 whatever iconv wrote.
  return utf8_lossy(out);
}

// `encoding` must be spelled as in the right column of kLabels, since the comparison is exact.
std::string decode_as(std::string_view body, std::string_view encoding) {
  if (encoding == "UTF-8") return utf8_lossy(body);
  if (encoding == "UTF-16LE") return decode_utf16(body, false);
  if (encoding == "UTF-16BE") return decode_utf16(body, true);
  if (encoding == "windows-1252") return decode_windows_1252(body);
  if (encoding == "x-user-defined") return decode_x_user_defined(body);
  // Such a body is not decoded at all: whatever its length, it becomes one U+FFFD.
  if (encoding == "replacement") return body.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  for (const auto& [name, iconv_name] : kIconvNames)
    if (name == encoding) return decode_with_iconv(body, iconv_name);
  // Reached by a name with neither a branch above nor a row in kIconvNames, so a new encoding in
  // kLabels needs one of the two.
  return utf8_lossy(body);
}

}  // namespace

// Walks the parameters with `i` on the ";" before the next one, or npos when none is left. The
// first charset wins and its value keeps its case: `text/html; Charset="Shift_JIS"` gives
// Shift_JIS. A charset with an empty value gives an empty string, not nullopt.
std::optional<std::string> content_type_charset(std::string_view content_type) {
  // type/subtype, then ";"-separated name=value parameters, a value plain or
  // a quoted string with backslash escapes.
  std::size_t i = content_type.find(';');
  while (i != std::string_view::npos && i < content_type.size()) {
    ++i;  // past the ";"
    // Looking for both characters at once keeps a parameter without "=" from taking the name of
    // the one after it: in "a; b; charset=x" the search from "b" stops at the second ";".
    const std::size_t eq = content_type.find_first_of("=;", i);
    if (eq == std::string_view::npos) break;
    if (content_type[eq] == ';') {  // a parameter without a value
      i = eq;
      continue;
    }
    const std::string name = ascii_lower(trim_ascii(content_type.substr(i, eq - i)));
    std::size_t v = eq + 1;
    while (v < content_type.size() && is_ascii_white(content_type[v])) ++v;
    std::string value;
    if (v < content_type.size() && content_type[v] == '"') {
      // Starts past the opening quote and ends on the closing one, or at the end of the text if it
      // is missing. A ";" inside the quotes belongs to the value, and a backslash makes the next
      // character literal, even a quote.
      for (++v; v < content_type.size() && content_type[v] != '"'; ++v) {
        if (content_type[v] == '\\' && v + 1 < content_type.size()) ++v;
        value += content_type[v];
      }
      // The search starts at the closing quote, so anything between it and the next ";" is
      // ignored.
      i = content_type.find(';', v);
    } else {
      i = content_type.find(';', v);
      // Without a further ";" the npos serves as the length and takes the rest. `v` is at most the
      // size, so substr doesn't throw.
      value = std::string(trim_ascii(content_type.substr(v, i == std::string_view::npos ? i : i - v)));
    }
    if (name == "charset") return value;
  }
  return std::nullopt;
}

// " UTF-16 " is trimmed and lowered to "utf-16" and gives "UTF-16LE". The view returned points
// into the constant table and stays valid after the label is gone.
std::optional<std::string_view> encoding_for_label(std::string_view label) {
  const std::string key = ascii_lower(trim_ascii(label));
  const auto it = std::lower_bound(std::begin(kLabels), std::end(kLabels), key,
                                   [](const auto& entry, const std::string& k) { return entry.first < k; });
  // lower_bound gives the first label not below the key, which may be a different one or the end,
  // so both are checked before it counts as a match.
  if (it == std::end(kLabels) || it->first != key) return std::nullopt;
  return it->second;
}

// A mark at the start of the body overrules the declared charset and is cut off, so it doesn't
// show up as U+FEFF in the text. The three marks begin with different bytes, so the order of the
// tests is free.
std::string decode_body_text(std::string_view body, std::string_view content_type) {
  if (body.starts_with("\xEF\xBB\xBF")) return utf8_lossy(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return decode_utf16(body.substr(2), false);
  if (body.starts_with("\xFE\xFF")) return decode_utf16(body.substr(2), true);
  // Stays in force when no charset is given or its label is unknown. With "iso-8859-1" the table
  // gives windows-1252, and byte 0x93 becomes U+201C.
  std::string_view encoding = "UTF-8";
  if (auto charset = content_type_charset(content_type))
    if (auto known = encoding_for_label(*charset)) encoding = *known;
  return decode_as(body, encoding);
}

// Repairs before cutting, so the limit counts repaired bytes: an invalid byte replaced by U+FFFD
// takes three. `kept` is a view into `valid`, which must stay unchanged while it is used.
std::string shown_text(std::string_view text, std::size_t max_bytes) {
  std::string valid = utf8_lossy(text);
  const std::string_view kept = utf8_prefix(valid, max_bytes);
  if (kept.size() == valid.size()) return valid;
  // The ellipsis adds three bytes on top of the kept prefix, so a caller with a hard limit has to
  // leave room for it.
  return std::string(kept) + "\u2026";
}

}  // namespace vellumbird::ai
