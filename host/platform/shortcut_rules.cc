/*
 * Turns shortcut text into an Accelerator and back, and picks the route by which it is registered.
 * parse_accelerator splits the text, checks it and stores the key in one canonical spelling; the
 * functions that write it out rely on that spelling and check nothing themselves. The plan and the
 * names are plain mappings from their arguments. No state is kept between calls.
 */
#include "host/platform/shortcut_rules.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vellumbird {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// The result is a view into the caller's text, which must outlive it.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The key in its written form ("S", "F2", "Space"), or empty when it is not one we take.
std::string key_name(std::string_view part) {
  const std::string up = upper(part);
  if (up.size() == 1 && std::isalnum(static_cast<unsigned char>(up[0]))) return up;
  if (up == "SPACE") return "Space";
  // Allowing at most two digits after the F keeps std::stoi within range.
  if (up.size() >= 2 && up.size() <= 3 && up[0] == 'F' &&
      std::all_of(up.begin() + 1, up.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int n = std::stoi(up.substr(1));
    // "F01" would also give 1, so a leading zero is refused and each function key keeps a single
    // spelling.
    if (n >= 1 && n <= 24 && up[1] != '0') return up;
  }
  return "";
}

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> parts;
  // At least one part is always pushed, so parts.back() is valid even for empty text. "Alt+" gives
  // "Alt" and an empty key, which key_name refuses.
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Accelerator accelerator;
  // Every part but the last must be a modifier: "Alt++S" splits into "Alt", "" and "S" and fails
  // on the empty one.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string part = upper(parts[i]);
    // Aliases lead to the same flag, so "Ctrl+Control+S" is refused as a repeat.
    bool* flag = part == "CTRL" || part == "CONTROL"                   ? &accelerator.ctrl
                 : part == "ALT"                                       ? &accelerator.alt
                 : part == "SHIFT"                                     ? &accelerator.shift
                 : part == "SUPER" || part == "LOGO" || part == "META" ? &accelerator.super
                                                                       : nullptr;
    if (!flag) return std::unexpected("“" + std::string(parts[i]) + "” 不是修饰键（可用 Ctrl、Alt、Shift、Super）");
    if (*flag) return std::unexpected("修饰键 “" + std::string(parts[i]) + "” 重复");
    *flag = true;
  }
  accelerator.key = key_name(parts.back());
  if (accelerator.key.empty())
    return std::unexpected("“" + std::string(parts.back()) + "” 不是可用的按键（可用 A–Z、0–9、F1–F24、Space）");
  if (!accelerator.ctrl && !accelerator.alt && !accelerator.super)
    return std::unexpected("快捷键须含 Ctrl、Alt 或 Super 之一");
  return accelerator;
}

std::string accelerator_text(const Accelerator& a) {
  std::string out;
  if (a.ctrl) out += "Ctrl+";
  if (a.alt) out += "Alt+";
  if (a.shift) out += "Shift+";
  if (a.super) out += "Super+";
  return out + a.key;
}

std::string keysym_name(const Accelerator& a) {
  if (a.key == "Space") return "space";
  // Letters go to lower case and digits stay as they are; "F2" has two characters and is returned
  // unchanged below.
  if (a.key.size() == 1) return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(a.key[0]))));
  return a.key;
}

std::string portal_trigger(const Accelerator& a) {
  std::string out;
  if (a.ctrl) out += "CTRL+";
  if (a.alt) out += "ALT+";
  if (a.shift) out += "SHIFT+";
  if (a.super) out += "LOGO+";
  return out + keysym_name(a);
}

ShortcutPlan plan_shortcut(const SessionFacts& facts) {
  // Without Wayland the portal is not considered, even when it offers shortcuts.
  if (!facts.wayland) return {facts.x_display ? ShortcutRoute::X11 : ShortcutRoute::Off, false};
  if (facts.portal_shortcuts) return {ShortcutRoute::Portal, false};
  if (facts.x_display) return {ShortcutRoute::XWayland, true};
  return {ShortcutRoute::Off, false};
}

std::string_view state_name(ShortcutState state) {
  switch (state) {
    case ShortcutState::Pending:
      return "pending";
    case ShortcutState::Active:
      return "active";
    case ShortcutState::Taken:
      return "taken";
    case ShortcutState::Unavailable:
      return "unavailable";
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new state is not handled.
  return "unavailable";
}

std::string_view route_name(ShortcutRoute route) {
  switch (route) {
    case ShortcutRoute::Portal:
      return "portal";
    case ShortcutRoute::X11:
      return "x11";
    case ShortcutRoute::XWayland:
      return "xwayland";
    case ShortcutRoute::Off:
      return "none";
  }
  return "none";
}

}  // namespace vellumbird
