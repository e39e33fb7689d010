// The shortcut as a passive key grab on the X root window.
//
// The grab is made for every combination of Caps Lock and Num Lock, since X
// matches modifiers exactly (a grab of Alt+S alone misses the key while Caps
// Lock is on). Another client holding the grab makes X answer BadAccess,
// which the error trap turns into the status "taken". Detectable auto-repeat
// makes a held key send repeated presses without releases in between, so a
// press while the key is already down is a repeat.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>

#include "host/platform/linux/global_shortcut_linux.h"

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

unsigned modifier_mask(const Accelerator& a) {
  return (a.ctrl ? ControlMask : 0u) | (a.alt ? Mod1Mask : 0u) | (a.shift ? ShiftMask : 0u) | (a.super ? Mod4Mask : 0u);
}

class X11Shortcut final : public GlobalShortcut {
 public:
  X11Shortcut(ShortcutRoute route, const Accelerator& accelerator, ShortcutHooks hooks) : hooks_(std::move(hooks)) {
    status_.route = route;
    grab(accelerator);
  }

  ~X11Shortcut() override {
    if (filtering_) gdk_window_remove_filter(nullptr, filter, this);
    release();
  }

  ShortcutStatus status() const override { return status_; }

  void rebind(const Accelerator& accelerator) override {
    release();
    grab(accelerator);
    if (hooks_.on_status) hooks_.on_status(status_);
  }

 private:
  void set(ShortcutState state, std::string detail) {
    status_.state = state;
    status_.detail = std::move(detail);
  }

  void grab(const Accelerator& accelerator) {
    status_.accelerator = accelerator_text(accelerator);
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display))
      return set(ShortcutState::Unavailable, "the window does not run on an X display");
    gdk_display_ = gdk_display;
    display_ = GDK_DISPLAY_XDISPLAY(gdk_display);
    root_ = DefaultRootWindow(display_);
    const KeySym keysym = XStringToKeysym(keysym_name(accelerator).c_str());
    keycode_ = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
    if (!keycode_) return set(ShortcutState::Unavailable, "the keyboard has no " + accelerator.key + " key");
    const unsigned num = num_lock_mask(display_);
    const unsigned mods = modifier_mask(accelerator);
    variants_ = {mods, mods | LockMask, mods | num, mods | LockMask | num};

    gdk_x11_display_error_trap_push(gdk_display_);
    for (unsigned v : variants_) XGrabKey(display_, keycode_, v, root_, False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    const int error = gdk_x11_display_error_trap_pop(gdk_display_);
    if (error) {
      release();
      if (error == BadAccess) return set(ShortcutState::Taken, "another program holds " + status_.accelerator);
      return set(ShortcutState::Unavailable, "X refused the key grab (error " + std::to_string(error) + ")");
    }
    grabbed_ = true;
    down_ = false;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    if (!filtering_) gdk_window_add_filter(nullptr, filter, this);
    filtering_ = true;
    set(ShortcutState::Active, "");
  }

  // Ungrabs every variant; after BadAccess some of them may be ours.
  void release() {
    if (!display_ || !keycode_) return;
    gdk_x11_display_error_trap_push(gdk_display_);
    for (unsigned v : variants_) XUngrabKey(display_, keycode_, v, root_);
    XSync(display_, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_);
    grabbed_ = false;
    keycode_ = 0;
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<X11Shortcut*>(self_ptr);
    auto* event = static_cast<XEvent*>(native);
    if (!self->grabbed_ || (event->type != KeyPress && event->type != KeyRelease) ||
        event->xkey.keycode != self->keycode_ || event->xkey.window != self->root_)
      return GDK_FILTER_CONTINUE;
    if (event->type == KeyRelease) {
      self->down_ = false;
      return GDK_FILTER_REMOVE;
    }
    if (!self->down_) {
      self->down_ = true;
      if (self->hooks_.on_press) self->hooks_.on_press();
    }
    return GDK_FILTER_REMOVE;
  }

  ShortcutHooks hooks_;
  ShortcutStatus status_;
  GdkDisplay* gdk_display_ = nullptr;
  Display* display_ = nullptr;
  Window root_ = 0;
  KeyCode keycode_ = 0;
  std::array<unsigned, 4> variants_{};
  bool grabbed_ = false;
  bool filtering_ = false;
  bool down_ = false;
};

}  // namespace

std::unique_ptr<GlobalShortcut> grab_x11_shortcut(ShortcutRoute route, const Accelerator& accelerator,
                                                  ShortcutHooks hooks) {
  return std::make_unique<X11Shortcut>(route, accelerator, std::move(hooks));
}

}  // namespace vellumbird
