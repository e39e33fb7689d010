// Alt+S as a passive key grab on the X root window.
//
// The grab is made for every combination of Caps Lock and Num Lock, since X
// matches modifiers exactly (a grab of Alt+S alone misses the key while Caps
// Lock is on). Another client holding the grab makes X answer BadAccess,
// which the error trap turns into a failure. Detectable auto-repeat makes a
// held key send repeated presses without releases in between, so a press
// while the key is already down is a repeat.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>

#include "host/platform/global_shortcut.h"

namespace vellumbird {
namespace {

unsigned num_lock_mask(Display* display) {
  unsigned mask = 0;
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return Mod2Mask;
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (num_lock && map->modifiermap[modifier * map->max_keypermod + k] == num_lock) mask = 1u << modifier;
  XFreeModifiermap(map);
  return mask ? mask : Mod2Mask;
}

class X11AltS final : public GlobalShortcut {
 public:
  explicit X11AltS(std::function<void()> on_press) : on_press_(std::move(on_press)) {}

  std::expected<void, std::string> grab() {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display))
      return std::unexpected("global shortcuts need an X11 display");
    gdk_display_ = gdk_display;
    display_ = GDK_DISPLAY_XDISPLAY(gdk_display);
    root_ = DefaultRootWindow(display_);
    keycode_ = XKeysymToKeycode(display_, XK_s);
    if (!keycode_) return std::unexpected("the keyboard has no S key");
    const unsigned num = num_lock_mask(display_);
    variants_ = {0u, static_cast<unsigned>(LockMask), num, LockMask | num};

    gdk_x11_display_error_trap_push(gdk_display_);
    for (unsigned v : variants_) XGrabKey(display_, keycode_, Mod1Mask | v, root_, False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    const int error = gdk_x11_display_error_trap_pop(gdk_display_);
    if (error) {
      release();
      return std::unexpected(error == BadAccess ? "Alt+S is already registered by another program"
                                                : "Alt+S could not be registered (X error " + std::to_string(error) + ")");
    }
    grabbed_ = true;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    gdk_window_add_filter(nullptr, filter, this);
    return {};
  }

  ~X11AltS() override {
    if (grabbed_) gdk_window_remove_filter(nullptr, filter, this);
    release();
  }

 private:
  void release() {
    if (!display_) return;
    gdk_x11_display_error_trap_push(gdk_display_);
    for (unsigned v : variants_) XUngrabKey(display_, keycode_, Mod1Mask | v, root_);
    XSync(display_, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_);
    grabbed_ = false;
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<X11AltS*>(self_ptr);
    auto* event = static_cast<XEvent*>(native);
    if ((event->type != KeyPress && event->type != KeyRelease) || event->xkey.keycode != self->keycode_ ||
        event->xkey.window != self->root_)
      return GDK_FILTER_CONTINUE;
    if (event->type == KeyRelease) {
      self->down_ = false;
      return GDK_FILTER_REMOVE;
    }
    if (!self->down_) {
      self->down_ = true;
      if (self->on_press_) self->on_press_();
    }
    return GDK_FILTER_REMOVE;
  }

  std::function<void()> on_press_;
  GdkDisplay* gdk_display_ = nullptr;
  Display* display_ = nullptr;
  Window root_ = 0;
  KeyCode keycode_ = 0;
  std::array<unsigned, 4> variants_{};
  bool grabbed_ = false;
  bool down_ = false;
};

}  // namespace

std::expected<std::unique_ptr<GlobalShortcut>, std::string> register_alt_s(std::function<void()> on_press) {
  auto shortcut = std::make_unique<X11AltS>(std::move(on_press));
  if (auto grabbed = shortcut->grab(); !grabbed) return std::unexpected(grabbed.error());
  return shortcut;
}

}  // namespace vellumbird
