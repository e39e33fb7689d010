/* Holds a global key combination the way another desktop program would: a
 * passive grab of Alt+S on the root window (every Caps Lock / Num Lock
 * variant), kept until the process is ended. Prints "held" once the X server
 * has granted the grab, "refused" when another client holds it.
 * usage: hold_shortcut   (DISPLAY from the environment) */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <unistd.h>

static int refused = 0;

static int on_error(Display* display, XErrorEvent* error) {
  (void)display;
  if (error->error_code == BadAccess) refused = 1;
  return 0;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "hold_shortcut: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(on_error);
  const Window root = DefaultRootWindow(display);
  const KeyCode s = XKeysymToKeycode(display, XK_s);
  const unsigned variants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
  for (unsigned i = 0; i < sizeof variants / sizeof variants[0]; ++i)
    XGrabKey(display, s, Mod1Mask | variants[i], root, False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  puts(refused ? "refused" : "held");
  fflush(stdout);
  if (refused) return 1;
  for (;;) pause();
}
