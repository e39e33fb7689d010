/* A StatusNotifierItem watcher with a host, as a panel would run one, on the
 * session bus of the environment. Prints "ready" once it owns its name and
 * "registered SERVICE" for each item; then reads commands on standard input,
 * calling the last item registered as a panel would:
 *   activate     a left click on the icon (Activate)
 *   menu N       a click on the menu's entry N (com.canonical.dbusmenu Event)
 *   labels       prints "labels A|B|..." from the menu's GetLayout
 * usage: sni_watcher */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The main loop drives everything in one thread: it dispatches D-Bus calls to the exported object
   and lines from standard input, and the static `item` carries the latest registered name from
   on_call to the commands. Commands use synchronous calls, so while one waits for its answer, up
   to 3 seconds, new registrations stay queued. */
static const char* xml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "</interface></node>";

/* Empty until the first registration, and overwritten by each later one. D-Bus limits a bus name
   to 255 bytes, so a full name and its terminator fit. */
static char item[256];

/* The XML declares one method with one string argument and GDBus checks calls against it, so
   neither the method name nor the signature is tested here. */
static void on_call(GDBusConnection* bus, const char* sender, const char* path, const char* iface, const char* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  (void)bus, (void)path, (void)iface, (void)method, (void)data;
  const char* service = NULL;
  g_variant_get(parameters, "(&s)", &service);
  /* A unique name is kept as given; for anything else, such as an object path, the caller's own
     address is used: "/StatusNotifierItem" sent by ":1.42" stores ":1.42". The copy is needed
     because `service` points into `parameters`. */
  g_strlcpy(item, service[0] == ':' ? service : sender, sizeof item);
  printf("registered %s\n", item);
  fflush(stdout);
  g_dbus_method_invocation_return_value(invocation, NULL);
}

static GVariant* on_get(GDBusConnection* bus, const char* sender, const char* path, const char* iface,
                        const char* property, GError** error, gpointer data) {
  (void)bus, (void)sender, (void)path, (void)iface, (void)property, (void)error, (void)data;
  return g_variant_new_boolean(TRUE);
}

static void print_labels(GDBusConnection* bus) {
  /* Parent 0 is the menu's root, depth -1 asks for all levels and the empty list for all
     properties. */
  GVariant* reply = g_dbus_connection_call_sync(bus, item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(NULL, 0)), NULL,
                                                G_DBUS_CALL_FLAGS_NONE, 3000, NULL, NULL);
  if (!reply) {
    printf("labels failed\n");
    return;
  }
  /* The reply is (revision, layout), and a layout is (id, properties, children), hence the indexes
     1 and 2. */
  GVariant* root = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  printf("labels ");
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    GVariant* props = g_variant_get_child_value(child, 1);
    const char* label = "";
    /* `label` borrows from `props`, so it is printed before the unref. An entry without a label,
       such as a separator, keeps "": Open, separator, Quit gives "Open||Quit". */
    g_variant_lookup(props, "label", "&s", &label);
    printf("%s%s", i ? "|" : "", label);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  printf("\n");
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(reply);
}

static gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer data) {
  GDBusConnection* bus = data;
  (void)condition;
  char* line = NULL;
  /* End of input removes only this watch; the main loop goes on serving the bus. */
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) return G_SOURCE_REMOVE;
  g_strstrip(line);
  GVariant* reply = NULL;
  if (strcmp(line, "activate") == 0) {
    reply = g_dbus_connection_call_sync(bus, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                                        g_variant_new("(ii)", 0, 0), NULL, G_DBUS_CALL_FLAGS_NONE, 3000, NULL, NULL);
    printf("%s\n", reply ? "done" : "failed");
  } else if (strncmp(line, "menu ", 5) == 0) {
    /* The number is sent as the entry's dbusmenu id, not its position in the output of `labels`. */
    reply = g_dbus_connection_call_sync(bus, item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                                        g_variant_new("(isvu)", atoi(line + 5), "clicked", g_variant_new_int32(0), 0u),
                                        NULL, G_DBUS_CALL_FLAGS_NONE, 3000, NULL, NULL);
    printf("%s\n", reply ? "done" : "failed");
  } else if (strcmp(line, "labels") == 0) {
    print_labels(bus);
  }
  if (reply) g_variant_unref(reply);
  fflush(stdout);
  g_free(line);
  return G_SOURCE_CONTINUE;
}

int main(void) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
  if (!bus) {
    fprintf(stderr, "sni_watcher: no session bus\n");
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, NULL);
  static const GDBusInterfaceVTable vtable = {on_call, on_get, NULL, {0}};
  /* Exported before the name is requested, so that an item reacting to the name's appearance finds
     the object. */
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, NULL, NULL, NULL);
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, NULL);
  if (!reply) return 1;
  g_variant_unref(reply);
  printf("ready\n");
  fflush(stdout);
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, G_IO_IN | G_IO_HUP, on_stdin, bus);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
