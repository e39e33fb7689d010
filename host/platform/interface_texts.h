// The host's own words on screen — the file dialogs' default titles and
// buttons and the tray menu — in the interface language the page chose, and
// the session's language for a page that follows the system. Pure functions
// and constant data; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumbird {

enum class InterfaceLanguage { chinese, english };

struct InterfaceTexts {
  std::string_view open_title;
  std::string_view save_title;
  std::string_view open_button;
  std::string_view save_button;
  std::string_view cancel_button;
  std::string_view tray_quit;
  std::string_view tray_show;
};

const InterfaceTexts& interface_texts(InterfaceLanguage language);

// The page's names: "zh-CN" and "en"; anything else is none.
std::optional<InterfaceLanguage> parse_interface_language(std::string_view name);
std::string_view interface_language_name(InterfaceLanguage language);

// The language of the session's first usable locale name, in the order
// g_get_language_names() gives them (LANGUAGE, LC_ALL, LC_MESSAGES, LANG
// expanded): a Chinese one gives Chinese, any other English. "C" and
// "POSIX" say nothing and are passed over; with none left, English.
InterfaceLanguage session_interface_language(const std::vector<std::string_view>& locale_names);

}  // namespace vellumbird
