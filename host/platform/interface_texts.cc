/*
 * Holds the host's words in two languages and maps a language to and from the page's names, or
 * picks one from the session's locale names. The resulting InterfaceLanguage selects the set that
 * interface_texts returns. Nothing is remembered between calls, so the caller keeps the choice.
 */
#include "host/platform/interface_texts.h"

namespace vellumbird {

const InterfaceTexts& interface_texts(InterfaceLanguage language) {
  // Static storage keeps the returned reference valid for the whole run. The underscore in a
  // button's text marks its GTK mnemonic letter.
  static constexpr InterfaceTexts chinese{.open_title = "打开文件",
                                          .save_title = "保存文件",
                                          .open_button = "打开(_O)",
                                          .save_button = "保存(_S)",
                                          .cancel_button = "取消(_C)",
                                          .tray_quit = "退出",
                                          .tray_show = "显示/隐藏"};
  static constexpr InterfaceTexts english{.open_title = "Open File",
                                          .save_title = "Save File",
                                          .open_button = "_Open",
                                          .save_button = "_Save",
                                          .cancel_button = "_Cancel",
                                          .tray_quit = "Quit",
                                          .tray_show = "Show/Hide"};
  return language == InterfaceLanguage::english ? english : chinese;
}

std::optional<InterfaceLanguage> parse_interface_language(std::string_view name) {
  // The match is exact and case-sensitive: "zh" and "zh-cn" both give nothing.
  if (name == "zh-CN") return InterfaceLanguage::chinese;
  if (name == "en") return InterfaceLanguage::english;
  return std::nullopt;
}

std::string_view interface_language_name(InterfaceLanguage language) {
  return language == InterfaceLanguage::english ? "en" : "zh-CN";
}

InterfaceLanguage session_interface_language(const std::vector<std::string_view>& locale_names) {
  for (std::string_view name : locale_names) {
    // The prefix test also passes over "C.UTF-8", which names an encoding but no language.
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) continue;
    // The code must end right after "zh": "zh_TW.UTF-8" matches at the underscore, "zha" does not.
    // The size tests come before the indexing, so a short name is not read past its end.
    const bool chinese = name.size() >= 2 && (name[0] == 'z' || name[0] == 'Z') && (name[1] == 'h' || name[1] == 'H') &&
                         (name.size() == 2 || name[2] == '_' || name[2] == '-' || name[2] == '.' || name[2] == '@');
    // The first name not skipped settles the answer, even when a Chinese one follows.
    return chinese ? InterfaceLanguage::chinese : InterfaceLanguage::english;
  }
  return InterfaceLanguage::english;
}

}  // namespace vellumbird
