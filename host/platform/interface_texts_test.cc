/*
 * Checks both ways to an InterfaceLanguage, a table of locale lists and a round trip of the page's
 * names, and samples one text from each set.
 */
#include "host/platform/interface_texts.h"

#include <gtest/gtest.h>

namespace vellumbird {
namespace {

TEST(InterfaceTexts, TheSessionsFirstUsableLocaleNameDecides) {
  using enum InterfaceLanguage;
  struct Row {
    std::vector<std::string_view> names;
    InterfaceLanguage expected;
  };
  // Several rows have the shape g_get_language_names() gives: a full name, its shorter forms, then
  // "C" at the end.
  const Row rows[] = {
      {{"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"}, chinese},
      {{"zh_TW.UTF-8", "C"}, chinese},
      {{"zh", "C"}, chinese},
      {{"en_US.UTF-8", "en_US", "en", "C"}, english},
      {{"de_DE.UTF-8", "C"}, english},
      // "zu" (Zulu) and "zha" (Zhuang) only begin like Chinese.
      {{"zu_ZA.UTF-8"}, english},
      {{"zha"}, english},
      // LANGUAGE=fr:zh_CN: the first preference wins.
      {{"fr", "zh_CN.UTF-8"}, english},
      // A session that names no language at all.
      {{"C.UTF-8", "C"}, english},
      {{"C", "zh_CN.UTF-8"}, chinese},
      {{}, english},
  };
  for (const Row& row : rows) {
    // Built only for the failure message, to show which list of names went wrong.
    std::string joined;
    for (auto name : row.names) joined += std::string(name) + " ";
    EXPECT_EQ(session_interface_language(row.names), row.expected) << joined;
  }
}

TEST(InterfaceTexts, ThePagesNamesRoundTripAndNothingElseIsTaken) {
  // Going out to the name and back fails if the two functions ever disagree on a spelling.
  for (auto language : {InterfaceLanguage::chinese, InterfaceLanguage::english})
    EXPECT_EQ(parse_interface_language(interface_language_name(language)), language);
  // Near misses in length, case or region, and "system", which is a page's choice but not a
  // language.
  for (std::string_view name : {"", "zh", "zh-cn", "EN", "en-US", "system", "fr"})
    EXPECT_FALSE(parse_interface_language(name)) << name;
  // The two sets differ in this text, so swapped sets would show here.
  EXPECT_EQ(interface_texts(InterfaceLanguage::chinese).tray_quit, "退出");
  EXPECT_EQ(interface_texts(InterfaceLanguage::english).tray_quit, "Quit");
}

}  // namespace
}  // namespace vellumbird
