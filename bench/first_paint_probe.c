/*
 * first_paint_probe: starts a command and watches the X display from outside
 * it to time how long its window takes to show the page's content; then,
 * after a settle time, sums the memory of the command's process tree.
 *
 *   first_paint_probe [options] -- COMMAND [ARG...]
 *   first_paint_probe --compare A.ppm B.ppm
 *
 * Options:
 *   --title NAME      window title to wait for (default "Vellumbird")
 *   --stable-ms N     the content must stay unchanged this long (default 500)
 *   --settle-ms N     wait after first paint before reading memory (default 2000)
 *   --timeout-ms N    give up when no stable content by then (default 30000)
 *   --snapshot FILE   write the stable window image there (binary PPM)
 *   --tree FILE       write one line per process of the tree with its memory
 *
 * How first paint is detected: the clock starts just before fork(). The probe
 * watches the root window for top-level windows being mapped and takes the
 * first viewable one whose title is NAME (and whose _NET_WM_PID, when set, is
 * the started process). It then follows the window's damage (XDamage): on each
 * damage event, and every 100 ms as a fallback, it grabs the window's pixels
 * (XGetImage). A window that is still one uniform colour (blank, or only the
 * page background) is not content. The first image that is not uniform and
 * then stays pixel-for-pixel unchanged for --stable-ms is the page's first
 * paint; its time is when that image was first grabbed.
 *
 * Output, one line on stdout:
 *   window_ms=.. content_ms=.. first_paint_ms=.. width=.. height=..
 *   rss_kib=.. pss_kib=.. uss_kib=.. procs=.. others_sharing_webkit=..
 * window_ms: the window was mapped; content_ms: first non-uniform image (it
 * may not be the final one); first_paint_ms: as above. The memory fields are
 * absent with --settle-ms 0.
 *
 * Memory: every process descending from the started one (found through the
 * parent pid in /proc/PID/stat), with Rss, Pss and the private pages
 * (Private_Clean + Private_Dirty, "USS") from /proc/PID/smaps_rollup, and
 * how many processes outside the tree map libwebkit2gtk (they share its pages
 * and so lower the tree's PSS).
 *
 * Exit status: 0 measured; 2 bad arguments; 3 timed out; 4 the command exited
 * before its first paint; 5 no X display. The command's whole process group
 * is ended before the probe exits, whatever happened.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

static pid_t child_pid = 0;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void on_signal(int sig) {
  if (child_pid > 0) kill(-child_pid, SIGKILL);
  _exit(128 + sig);
}

static int ignore_x_error(Display* dpy, XErrorEvent* ev) {
  (void)dpy;
  (void)ev;
  return 0;
}

/* ---------- process tree and memory ---------- */

#define MAX_PROCS 4096

typedef struct {
  pid_t pid, ppid;
  char comm[64];
} ProcEntry;

static int read_proc_table(ProcEntry* table, int max) {
  DIR* dir = opendir("/proc");
  if (!dir) return 0;
  int n = 0;
  struct dirent* de;
  while ((de = readdir(dir)) && n < max) {
    if (!isdigit((unsigned char)de->d_name[0])) continue;
    char path[300], buf[512];
    snprintf(path, sizeof path, "/proc/%s/stat", de->d_name);
    FILE* f = fopen(path, "r");
    if (!f) continue;
    size_t len = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[len] = '\0';
    /* pid (comm) state ppid ...; comm may hold spaces and parentheses. */
    char* open = strchr(buf, '(');
    char* close = strrchr(buf, ')');
    if (!open || !close || close < open) continue;
    ProcEntry* e = &table[n];
    e->pid = (pid_t)atoi(buf);
    size_t clen = (size_t)(close - open - 1);
    if (clen >= sizeof e->comm) clen = sizeof e->comm - 1;
    memcpy(e->comm, open + 1, clen);
    e->comm[clen] = '\0';
    char state;
    int ppid;
    if (sscanf(close + 1, " %c %d", &state, &ppid) != 2) continue;
    e->ppid = (pid_t)ppid;
    n++;
  }
  closedir(dir);
  return n;
}

/* Fills out[] with root and all its descendants; returns how many. */
static int collect_tree(pid_t root, ProcEntry* out, int max) {
  static ProcEntry table[MAX_PROCS];
  int n = read_proc_table(table, MAX_PROCS);
  int count = 0;
  for (int i = 0; i < n; i++)
    if (table[i].pid == root) out[count++] = table[i];
  for (int head = 0; head < count; head++)
    for (int i = 0; i < n && count < max; i++)
      if (table[i].ppid == out[head].pid) out[count++] = table[i];
  return count;
}

static int read_rollup(pid_t pid, long* rss_kib, long* pss_kib, long* uss_kib) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  *rss_kib = *pss_kib = *uss_kib = 0;
  int found = 0;
  while (fgets(line, sizeof line, f)) {
    long v;
    if (sscanf(line, "Rss: %ld kB", &v) == 1)
      *rss_kib = v, found |= 1;
    else if (sscanf(line, "Pss: %ld kB", &v) == 1)
      *pss_kib = v, found |= 2;
    else if (sscanf(line, "Private_Clean: %ld kB", &v) == 1)
      *uss_kib += v;
    else if (sscanf(line, "Private_Dirty: %ld kB", &v) == 1)
      *uss_kib += v;
  }
  fclose(f);
  return found == 3 ? 0 : -1;
}

/* Processes outside tree[] that map a file whose path contains `library`:
 * they share its pages with the tree and so lower the tree's PSS. */
static int count_other_mappers(const ProcEntry* tree, int n, const char* library) {
  static ProcEntry table[MAX_PROCS];
  int total = read_proc_table(table, MAX_PROCS), others = 0;
  for (int i = 0; i < total; i++) {
    int mine = 0;
    for (int k = 0; k < n && !mine; k++) mine = tree[k].pid == table[i].pid;
    if (mine || table[i].pid == getpid()) continue;
    char path[64], line[512];
    snprintf(path, sizeof path, "/proc/%d/maps", (int)table[i].pid);
    FILE* f = fopen(path, "r");
    if (!f) continue;
    int found = 0;
    while (!found && fgets(line, sizeof line, f)) found = strstr(line, library) != NULL;
    fclose(f);
    others += found;
  }
  return others;
}

/* ---------- the window ---------- */

static int window_title_is(Display* dpy, Window w, const char* title) {
  Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = NULL;
  int match = 0;
  if (XGetWindowProperty(dpy, w, net_wm_name, 0, 256, False, utf8, &type, &format, &items, &after, &data) == Success &&
      data) {
    match = type == utf8 && strlen(title) == items && memcmp(data, title, items) == 0;
    XFree(data);
    if (match) return 1;
  }
  char* name = NULL;
  if (XFetchName(dpy, w, &name) && name) {
    match = strcmp(name, title) == 0;
    XFree(name);
  }
  return match;
}

/* -1: no _NET_WM_PID on the window. */
static long window_pid(Display* dpy, Window w) {
  Atom prop = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && items == 1) pid = (long)*(unsigned long*)data;
    XFree(data);
  }
  return pid;
}

static Window find_window(Display* dpy, const char* title, pid_t pid) {
  Window root_ret, parent_ret, *children = NULL;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent_ret, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && !found; i++) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, children[i], &attr)) continue;
    if (attr.map_state != IsViewable || attr.class != InputOutput) continue;
    if (!window_title_is(dpy, children[i], title)) continue;
    long wpid = window_pid(dpy, children[i]);
    if (wpid != -1 && wpid != pid) continue;
    found = children[i];
  }
  if (children) XFree(children);
  return found;
}

typedef struct {
  int width, height;
  uint32_t* pixels; /* 0x00RRGGBB, row-major */
} Image;

static int grab(Display* dpy, Window w, Image* img) {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy, w, &attr) || attr.map_state != IsViewable) return -1;
  XImage* xi = XGetImage(dpy, w, 0, 0, (unsigned)attr.width, (unsigned)attr.height, AllPlanes, ZPixmap);
  if (!xi) return -1;
  size_t count = (size_t)attr.width * (size_t)attr.height;
  uint32_t* px = malloc(count * sizeof *px);
  if (!px) {
    XDestroyImage(xi);
    return -1;
  }
  const unsigned long rm = xi->red_mask, gm = xi->green_mask, bm = xi->blue_mask;
  const int fast = xi->bits_per_pixel == 32 && rm == 0xff0000 && gm == 0xff00 && bm == 0xff;
  for (int y = 0; y < attr.height; y++) {
    if (fast) {
      const uint32_t* row = (const uint32_t*)(xi->data + (size_t)y * (size_t)xi->bytes_per_line);
      for (int x = 0; x < attr.width; x++) px[(size_t)y * attr.width + x] = row[x] & 0xffffff;
    } else {
      for (int x = 0; x < attr.width; x++) {
        unsigned long p = XGetPixel(xi, x, y);
        /* Scale each channel to 8 bits, whatever the visual's masks. */
        uint32_t out = 0;
        const unsigned long masks[3] = {rm, gm, bm};
        for (int c = 0; c < 3; c++) {
          unsigned long m = masks[c], v = p & m;
          if (!m) continue;
          while (!(m & 1)) m >>= 1, v >>= 1;
          out = (out << 8) | (uint32_t)(m ? v * 255 / m : 0);
        }
        px[(size_t)y * attr.width + x] = out;
      }
    }
  }
  XDestroyImage(xi);
  img->width = attr.width;
  img->height = attr.height;
  img->pixels = px;
  return 0;
}

static int is_uniform(const Image* img) {
  size_t count = (size_t)img->width * (size_t)img->height;
  for (size_t i = 1; i < count; i++)
    if (img->pixels[i] != img->pixels[0]) return 0;
  return 1;
}

static uint64_t image_hash(const Image* img) {
  uint64_t h = 1469598103934665603ULL; /* FNV-1a */
  size_t count = (size_t)img->width * (size_t)img->height;
  h ^= (uint64_t)img->width << 32 | (uint64_t)img->height;
  for (size_t i = 0; i < count; i++) {
    h ^= img->pixels[i];
    h *= 1099511628211ULL;
  }
  return h;
}

static int write_ppm(const char* path, const Image* img) {
  FILE* f = fopen(path, "wb");
  if (!f) return -1;
  fprintf(f, "P6\n%d %d\n255\n", img->width, img->height);
  size_t count = (size_t)img->width * (size_t)img->height;
  for (size_t i = 0; i < count; i++) {
    unsigned char rgb[3] = {(unsigned char)(img->pixels[i] >> 16), (unsigned char)(img->pixels[i] >> 8),
                            (unsigned char)img->pixels[i]};
    fwrite(rgb, 1, 3, f);
  }
  return fclose(f);
}

/* ---------- comparing two snapshots ---------- */

static unsigned char* read_ppm(const char* path, int* w, int* h) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  int maxval;
  if (fscanf(f, "P6 %d %d %d", w, h, &maxval) != 3 || maxval != 255 || fgetc(f) == EOF) {
    fclose(f);
    return NULL;
  }
  size_t bytes = (size_t)*w * (size_t)*h * 3;
  unsigned char* data = malloc(bytes);
  if (data && fread(data, 1, bytes, f) != bytes) {
    free(data);
    data = NULL;
  }
  fclose(f);
  return data;
}

static int compare(const char* a_path, const char* b_path) {
  int aw, ah, bw, bh;
  unsigned char *a = read_ppm(a_path, &aw, &ah), *b = read_ppm(b_path, &bw, &bh);
  if (!a || !b) {
    fprintf(stderr, "first_paint_probe: cannot read %s\n", a ? b_path : a_path);
    return 2;
  }
  if (aw != bw || ah != bh) {
    printf("size_a=%dx%d size_b=%dx%d differing_pct=100\n", aw, ah, bw, bh);
  } else {
    size_t count = (size_t)aw * (size_t)ah, diff = 0;
    for (size_t i = 0; i < count; i++)
      if (memcmp(a + 3 * i, b + 3 * i, 3) != 0) diff++;
    printf("size_a=%dx%d size_b=%dx%d differing_pct=%.3f\n", aw, ah, bw, bh, 100.0 * (double)diff / (double)count);
  }
  free(a);
  free(b);
  return 0;
}

/* ---------- ending the command ---------- */

static int alive(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char buf[256];
  size_t len = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[len] = '\0';
  char* close = strrchr(buf, ')');
  return close && close[1] == ' ' && close[2] != 'Z';
}

static void end_command(pid_t pid) {
  static ProcEntry tree[MAX_PROCS];
  int n = collect_tree(pid, tree, MAX_PROCS);
  kill(-pid, SIGTERM);
  for (int i = 0; i < n; i++) kill(tree[i].pid, SIGTERM);
  int status;
  double deadline = now_ms() + 3000;
  while (waitpid(pid, &status, WNOHANG) == 0 && now_ms() < deadline) usleep(10000);
  kill(-pid, SIGKILL);
  for (int i = 0; i < n; i++) kill(tree[i].pid, SIGKILL);
  waitpid(pid, &status, 0);
  /* Children reparented elsewhere: wait until they are gone. */
  deadline = now_ms() + 3000;
  for (int i = 0; i < n; i++)
    while (alive(tree[i].pid) && now_ms() < deadline) usleep(10000);
}

/* ---------- main ---------- */

static void usage(void) {
  fprintf(stderr,
          "usage: first_paint_probe [--title NAME] [--stable-ms N] [--settle-ms N] [--timeout-ms N]\n"
          "                         [--snapshot FILE] [--tree FILE] -- COMMAND [ARG...]\n"
          "       first_paint_probe --compare A.ppm B.ppm\n");
}

int main(int argc, char** argv) {
  const char *title = "Vellumbird", *snapshot = NULL, *tree_path = NULL;
  long stable_ms = 500, settle_ms = 2000, timeout_ms = 30000;
  int i = 1;
  if (argc == 4 && strcmp(argv[1], "--compare") == 0) return compare(argv[2], argv[3]);
  for (; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "--") == 0) {
      i++;
      break;
    }
    if (i + 1 >= argc) {
      usage();
      return 2;
    }
    if (strcmp(a, "--title") == 0)
      title = argv[++i];
    else if (strcmp(a, "--stable-ms") == 0)
      stable_ms = atol(argv[++i]);
    else if (strcmp(a, "--settle-ms") == 0)
      settle_ms = atol(argv[++i]);
    else if (strcmp(a, "--timeout-ms") == 0)
      timeout_ms = atol(argv[++i]);
    else if (strcmp(a, "--snapshot") == 0)
      snapshot = argv[++i];
    else if (strcmp(a, "--tree") == 0)
      tree_path = argv[++i];
    else {
      usage();
      return 2;
    }
  }
  if (i >= argc) {
    usage();
    return 2;
  }

  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "first_paint_probe: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 5;
  }
  int damage_event, damage_error;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) {
    fprintf(stderr, "first_paint_probe: the X server has no DAMAGE extension\n");
    return 5;
  }
  XSetErrorHandler(ignore_x_error);
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  struct sigaction sa = {0};
  sa.sa_handler = on_signal;
  sigaction(SIGINT, &sa, NULL);
  sigaction(SIGTERM, &sa, NULL);
  sigaction(SIGHUP, &sa, NULL);

  fflush(stdout);
  const double t0 = now_ms();
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 1;
  }
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(ConnectionNumber(dpy));
    /* The probe's standard output carries its one result line: what the
     * command prints (a program's log lines) goes with its errors instead. */
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(127);
    execvp(argv[i], argv + i);
    fprintf(stderr, "first_paint_probe: cannot start %s: %s\n", argv[i], strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);
  child_pid = pid;

  const int xfd = ConnectionNumber(dpy);
  Window win = 0;
  Damage damage = 0;
  double t_window = -1, t_content = -1, t_candidate = -1;
  uint64_t candidate_hash = 0;
  Image candidate = {0, 0, NULL};
  int need_find = 1, need_grab = 0, result = 3;

  for (;;) {
    const double t = now_ms();
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      child_pid = 0;
      fprintf(stderr, "first_paint_probe: the command exited (status %d) before its first paint\n", status);
      result = 4;
      break;
    }
    if (t - t0 > timeout_ms) {
      fprintf(stderr, "first_paint_probe: no stable content after %ld ms (window %s)\n", timeout_ms,
              win ? "mapped" : "never mapped");
      result = 3;
      break;
    }
    if (!win && need_find) {
      need_find = 0;
      win = find_window(dpy, title, pid);
      if (win) {
        t_window = now_ms();
        damage = XDamageCreate(dpy, win, XDamageReportNonEmpty);
        need_grab = 1; /* whatever was drawn before the damage object existed */
      }
    }
    if (win && need_grab) {
      need_grab = 0;
      const double tg = now_ms();
      Image img;
      if (grab(dpy, win, &img) == 0) {
        if (is_uniform(&img)) {
          free(candidate.pixels);
          candidate.pixels = NULL;
          t_candidate = -1;
          free(img.pixels);
        } else {
          uint64_t h = image_hash(&img);
          if (t_content < 0) t_content = tg;
          if (t_candidate < 0 || h != candidate_hash) {
            free(candidate.pixels);
            candidate = img;
            candidate_hash = h;
            t_candidate = tg;
          } else {
            free(img.pixels);
          }
        }
      }
    }
    if (t_candidate >= 0 && now_ms() - t_candidate >= stable_ms) {
      result = 0;
      break;
    }

    /* Wait for X events, or for the next fallback look. */
    double wait = !win ? 20 : 100;
    if (t_candidate >= 0) {
      double left = t_candidate + stable_ms - now_ms();
      if (left < wait) wait = left < 1 ? 1 : left;
    }
    if (!XPending(dpy)) {
      struct pollfd pfd = {xfd, POLLIN, 0};
      if (poll(&pfd, 1, (int)wait) == 0) {
        if (!win)
          need_find = 1;
        else
          need_grab = 1;
      }
    }
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == damage_event + XDamageNotify) {
        XDamageSubtract(dpy, ((XDamageNotifyEvent*)&ev)->damage, None, None);
        need_grab = 1;
      } else if (ev.type == MapNotify || ev.type == PropertyNotify || ev.type == ConfigureNotify) {
        if (!win) need_find = 1;
      } else if (ev.type == UnmapNotify || ev.type == DestroyNotify) {
        Window gone = ev.type == UnmapNotify ? ev.xunmap.window : ev.xdestroywindow.window;
        if (win && gone == win) {
          win = 0;
          damage = 0;
          t_candidate = -1;
          need_find = 1;
        }
      }
    }
  }

  if (result == 0) {
    const double t_paint = t_candidate;
    printf("window_ms=%.1f content_ms=%.1f first_paint_ms=%.1f width=%d height=%d", t_window - t0, t_content - t0,
           t_paint - t0, candidate.width, candidate.height);
    if (snapshot && write_ppm(snapshot, &candidate) != 0)
      fprintf(stderr, "first_paint_probe: cannot write %s\n", snapshot);
    if (damage) XDamageDestroy(dpy, damage);
    XSync(dpy, False);
    if (settle_ms > 0) {
      double until = t_paint + (double)settle_ms;
      while (now_ms() < until) usleep(10000);
      static ProcEntry tree[MAX_PROCS];
      int n = collect_tree(pid, tree, MAX_PROCS);
      long rss_sum = 0, pss_sum = 0, uss_sum = 0;
      FILE* tf = tree_path ? fopen(tree_path, "w") : NULL;
      for (int k = 0; k < n; k++) {
        long rss, pss, uss;
        if (read_rollup(tree[k].pid, &rss, &pss, &uss) != 0) continue;
        rss_sum += rss;
        pss_sum += pss;
        uss_sum += uss;
        if (tf)
          fprintf(tf, "%d %d %s rss_kib=%ld pss_kib=%ld uss_kib=%ld\n", (int)tree[k].pid, (int)tree[k].ppid,
                  tree[k].comm, rss, pss, uss);
      }
      if (tf) fclose(tf);
      printf(" rss_kib=%ld pss_kib=%ld uss_kib=%ld procs=%d", rss_sum, pss_sum, uss_sum, n);
      printf(" others_sharing_webkit=%d", count_other_mappers(tree, n, "libwebkit2gtk-4.1.so"));
    }
    printf("\n");
    fflush(stdout);
  }
  free(candidate.pixels);
  if (child_pid > 0) end_command(pid);
  XCloseDisplay(dpy);
  return result;
}
