// The tray icon and its menu. Main thread only.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellumbird {

struct TrayMenuItem {
  std::string id;
  std::string label;
};

struct TrayHooks {
  // A left-button click event: called for the press and for the release.
  std::function<void()> on_left_click{};
  // A menu item was chosen.
  std::function<void(std::string_view id)> on_menu{};
};

// What shows the icon: a StatusNotifierItem host, an XEmbed system tray, or
// nothing (stock GNOME shows no tray; the icon then exists for no one).
enum class TrayHost { StatusNotifier, XEmbed, Nobody };

class Tray {
 public:
  virtual ~Tray() = default;  // removes the icon
  // Who shows the icon now; a tray that appears or goes later is seen here.
  virtual TrayHost host() const = 0;
  // New labels for the menu's items, found by their ids; ids it does not
  // hold are passed over. Shown the next time the menu opens.
  virtual void relabel(const std::vector<TrayMenuItem>& items) = 0;
};

// Shows the program icon in the tray, without tooltip or title. A right click
// opens the menu; a left click does not.
std::expected<std::unique_ptr<Tray>, std::string> create_tray(const std::vector<TrayMenuItem>& items, TrayHooks hooks);

}  // namespace vellumbird
