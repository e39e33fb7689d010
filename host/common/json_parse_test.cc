/*
 * Exercises parse_json and json_nesting_depth at the edge of the limit, far past it, and on text
 * that merely looks nested. Both tests build deep input with the same helper and compare results
 * with exact values or failure prefixes.
 */
#include "host/common/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumbird {
namespace {

std::string nested(std::size_t depth, std::string_view inner = "1") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonParse, ReadsOrdinaryJsonAndRefusesWhatCannotBeRead) {
  EXPECT_EQ(*parse_json(R"({"a":[1,{"b":"x"}]})"), (nlohmann::json{{"a", {1, {{"b", "x"}}}}}));
  // Exactly 256 levels must still pass; the table below holds 257, which must not.
  EXPECT_EQ(*parse_json(nested(kMaxJsonDepth)), nlohmann::json::parse(nested(kMaxJsonDepth)));

  struct Case {
    std::string text;
    std::string failure_start;
  };
  const Case cases[] = {
      {"", "[json.exception.parse_error.101]"},
      {"{\"a\":", "[json.exception.parse_error.101]"},
      {"1e400", "[json.exception.out_of_range.406]"},
      {R"({"text":1e400})", "[json.exception.out_of_range.406]"},
      {nested(kMaxJsonDepth + 1), "JSON nested deeper than 256 levels"},
      {nested(300'000), "JSON nested deeper than 256 levels"},
      {R"({"error":)" + nested(100'000) + "}", "JSON nested deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text.substr(0, 40);
    // Just the start is compared, since nlohmann's texts go on with details such as the position.
    EXPECT_TRUE(parsed.error().starts_with(c.failure_start)) << parsed.error();
  }
}

TEST(JsonParse, CountsNestingOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t depth;
  };
  // In the case with brackets inside strings, the last element is an escaped backslash, so the
  // quote after it does end the string and the final bracket counts as a closer; the outer array
  // gives the 1.
  const Case cases[] = {
      {"1", 0},
      {"[]", 1},
      {R"({"a":{"b":[]}})", 3},
      {R"(["[[[[", "\"[[", "\\"])", 1},  // brackets and escaped quotes inside strings
      {R"([{}, {}, [[]]])", 3},
      {"]]]][", 1},  // stray closers never go below zero
  };
  for (const auto& c : cases) EXPECT_EQ(json_nesting_depth(c.text), c.depth) << c.text;
  // The count stops as soon as it passes the limit.
  EXPECT_EQ(json_nesting_depth(nested(1'000'000), 10), 11u);
}

}  // namespace
}  // namespace vellumbird
