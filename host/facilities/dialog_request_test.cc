/*
 * Passes JSON arguments to read_dialog_request and compares the request it builds, or the exact
 * text of its refusal, with the expected one; no dialog opens. Three groups of cases cover
 * accepted arguments, the default words taken from the interface texts, and refusals. A refusal
 * has one of two shapes: `invalid args` for JSON of the wrong form, naming key and facility, and
 * `file dialog refused` for a well-formed value that breaks a rule. Since whole texts are
 * compared, rewording a message means changing these rows too.
 */
#include "host/facilities/dialog_request.h"

#include <gtest/gtest.h>

namespace vellumbird {
namespace {

using nlohmann::json;

const InterfaceTexts& zh = interface_texts(InterfaceLanguage::chinese);

TEST(DialogRequest, ReadsTheArgumentsOfBothDialogs) {
  auto open = read_dialog_request(
      "dialog_open_file", DialogKind::open,
      json::parse(
          R"({"title": "导入文档", "filters": [{"name": "Documents", "extensions": ["pdf", "docx", "txt", "md"]}]})"),
      zh);
  ASSERT_TRUE(open) << open.error();
  EXPECT_EQ(open->title, "导入文档");
  EXPECT_FALSE(open->default_name);
  ASSERT_EQ(open->filters.size(), 1u);
  EXPECT_EQ(open->filters[0].name, "Documents");
  EXPECT_EQ(open->filters[0].extensions, (std::vector<std::string>{"pdf", "docx", "txt", "md"}));

  auto save = read_dialog_request(
      "dialog_save_file", DialogKind::save,
      json::parse(
          R"({"defaultName": "Translated_report.md", "filters": [{"name": "Markdown", "extensions": [".md"]}]})"),
      zh);
  ASSERT_TRUE(save) << save.error();
  // This call leaves the title out, so the kind picks the default: the save title here, the open
  // title for the bare requests below.
  EXPECT_EQ(save->title, "保存文件");
  EXPECT_EQ(save->default_name, "Translated_report.md");
  EXPECT_EQ(save->filters[0].extensions, std::vector<std::string>{"md"});

  // Absent, null and empty: a dialog without filters and with its own title.
  for (const char* args : {"{}", R"({"title": null, "filters": null})", R"({"filters": []})"}) {
    auto bare = read_dialog_request("dialog_open_file", DialogKind::open, json::parse(args), zh);
    ASSERT_TRUE(bare) << args;
    EXPECT_EQ(bare->title, "打开文件");
    EXPECT_TRUE(bare->filters.empty());
  }
  // An open dialog proposes no name, whatever it is given.
  auto ignored = read_dialog_request("dialog_open_file", DialogKind::open, json{{"defaultName", "../x"}}, zh);
  // The slash in `../x` would refuse a save, as the `../../.bashrc` row below shows; success here
  // means an open dialog drops the name unchecked.
  ASSERT_TRUE(ignored);
  EXPECT_FALSE(ignored->default_name);
}

TEST(DialogRequest, TheDialogsOwnWordsFollowTheInterfaceLanguage) {
  const InterfaceTexts& en = interface_texts(InterfaceLanguage::english);
  auto open = read_dialog_request("dialog_open_file", DialogKind::open, json::object(), en);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->title, "Open File");
  EXPECT_EQ(open->accept_label, "_Open");
  EXPECT_EQ(open->cancel_label, "_Cancel");
  // Empty arguments again, with kind and language both changed, so the words compared below come
  // from the texts passed in.
  auto save = read_dialog_request("dialog_save_file", DialogKind::save, json::object(), zh);
  ASSERT_TRUE(save);
  EXPECT_EQ(save->title, "保存文件");
  EXPECT_EQ(save->accept_label, "保存(_S)");
  EXPECT_EQ(save->cancel_label, "取消(_C)");
  // The page's own title wins over the default in either language.
  auto titled = read_dialog_request("dialog_save_file", DialogKind::save, json{{"title", "Export"}}, zh);
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->title, "Export");
}

TEST(DialogRequest, RefusesMalformedOrDangerousRequests) {
  struct Row {
    const char* args;
    const char* failure;
  };
  const Row table[] = {
      {R"({"title": 5})",
       "invalid args `title` for command `dialog_save_file`: invalid type: integer `5`, expected a string"},
      {R"({"filters": {"name": "x"}})",
       "invalid args `filters` for command `dialog_save_file`: invalid type: map, expected a sequence"},
      {R"({"filters": ["md"]})",
       "invalid args `filters` for command `dialog_save_file`: invalid type: string \"md\", expected struct "
       "FileFilter"},
      {R"({"filters": [{"extensions": ["md"]}]})",
       "invalid args `filters` for command `dialog_save_file`: missing field `name`"},
      {R"({"filters": [{"name": "x"}]})",
       "invalid args `filters` for command `dialog_save_file`: missing field `extensions`"},
      {R"({"filters": [{"name": "x", "extensions": "md"}]})",
       "invalid args `filters` for command `dialog_save_file`: invalid type: string \"md\", expected a sequence"},
      {R"({"filters": [{"name": "x", "extensions": [1]}]})",
       "invalid args `filters` for command `dialog_save_file`: invalid type: integer `1`, expected a string"},
      {R"({"filters": [{"name": "x", "extensions": []}]})",
       "file dialog refused: filter \"x\" must have 1 to 20 extensions"},
      {R"({"filters": [{"name": "", "extensions": ["md"]}]})", "file dialog refused: filter name is empty"},
      {R"({"filters": [{"name": "x", "extensions": ["m/d"]}]})",
       "file dialog refused: extension may hold only letters, digits and _ - + .: \"m/d\""},
      {R"({"filters": [{"name": "x", "extensions": ["*.md"]}]})",
       "file dialog refused: extension may hold only letters, digits and _ - + .: \"*.md\""},
      {R"({"filters": [{"name": "x", "extensions": ["md["]}]})",
       "file dialog refused: extension may hold only letters, digits and _ - + .: \"md[\""},
      {R"({"filters": [{"name": "x", "extensions": ["md."]}]})",
       "file dialog refused: extension must not begin or end with a dot: \"md.\""},
      {R"({"filters": [{"name": "x", "extensions": [""]}]})",
       "file dialog refused: extension must have 1 to 32 characters: \"\""},
      {R"({"defaultName": "../../.bashrc"})", "file dialog refused: proposed file name has a slash: \"../../.bashrc\""},
      {R"({"defaultName": ".."})", "file dialog refused: proposed file name is not a file name: \"..\""},
      {R"({"defaultName": ""})", "file dialog refused: proposed file name is empty"},
      {R"({"defaultName": "a\nb.md"})", "file dialog refused: proposed file name has control characters: \"a\\nb.md\""},
      {R"({"title": "a\u0007"})", "file dialog refused: title has control characters: \"a\\u{7}\""},
      {R"({"title": ""})", "file dialog refused: title is empty"},
  };
  for (const auto& row : table) {
    // The save kind is used for the whole table because an open dialog ignores defaultName, and
    // those rows would then be accepted.
    auto request = read_dialog_request("dialog_save_file", DialogKind::save, json::parse(row.args), zh);
    ASSERT_FALSE(request) << row.args;
    EXPECT_EQ(request.error(), row.failure) << row.args;
  }
  json many = json::array();
  // 21 entries are one over the limit of 20, and each is valid alone, so the count is what fails.
  // In these braces a list of pairs that begin with strings becomes an object, while {"md"}
  // becomes an array of one.
  for (int i = 0; i < 21; ++i) many.push_back({{"name", "x"}, {"extensions", {"md"}}});
  auto too_many = read_dialog_request("dialog_open_file", DialogKind::open, json{{"filters", many}}, zh);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error(), "invalid args `filters` for command `dialog_open_file`: more than 20 filters");
  auto long_title =
      read_dialog_request("dialog_open_file", DialogKind::open, json{{"title", std::string(201, 'x')}}, zh);
  ASSERT_FALSE(long_title);
  EXPECT_EQ(long_title.error(), "file dialog refused: title is longer than 200 characters");
  // 200 is the last length allowed and 201 the first refused. An ASCII letter is one byte, so this
  // pins the boundary whether bytes or characters are counted.
  EXPECT_TRUE(read_dialog_request("dialog_open_file", DialogKind::open, json{{"title", std::string(200, 'x')}}, zh));
}

}  // namespace
}  // namespace vellumbird
