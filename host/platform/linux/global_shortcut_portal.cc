// The shortcut through the desktop portal. Every portal call answers with a
// request object whose Response signal carries the result; the signal is
// subscribed before the call, on the request path the portal derives from
// our unique bus name and a handle token we choose, so no answer is missed.
#include <atomic>
#include <string>

#include "host/platform/linux/desktop_portal.h"
#include "host/platform/linux/global_shortcut_linux.h"
#include "host/platform/linux/gobject_ptr.h"

namespace vellumbird {
namespace {

// Binds one shortcut through a chain of asynchronous D-Bus calls and keeps its status current.
// Construction subscribes to Activated and sends CreateSession; that answer leads to
// BindShortcuts, and its answer settles the status as active or unavailable. Everything the
// callbacks touch sits in a shared State, which subscriptions and calls in flight keep alive after
// the owning object is gone. Two fields guard it: the closed flag silences callbacks after
// destruction, and the generation number discards answers to a binding that a rebind has replaced.
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
constexpr const char* kShortcutId = "toggle-window";

// Tokens become the last element of an object path, so they hold only letters, digits and
// underscores. A first binding in the process takes vellumbird_1 for the session request,
// vellumbird_2 for the session and vellumbird_3 for the bind request.
std::string new_token() {
  static std::atomic<unsigned> counter{0};
  return "vellumbird_" + std::to_string(counter.fetch_add(1) + 1);
}

// The request path the portal uses for `token` asked by `bus`.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // The connection must be to a message bus, as a peer-to-peer one has no unique name. For the
  // name ":1.42" and the token vellumbird_1 the path ends in /request/1_42/vellumbird_1.
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

class PortalShortcut final : public GlobalShortcut {
 public:
  PortalShortcut(GDBusConnection* bus, const Accelerator& accelerator, ShortcutHooks hooks)
      : state_(std::make_shared<State>()) {
    state_->bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    state_->hooks = std::move(hooks);
    // Must be set before start(), which locks this pointer to hand owners to its callbacks. It is
    // weak so that the state does not keep itself alive.
    state_->self = state_;
    state_->status.route = ShortcutRoute::Portal;
    // This subscription lasts across rebinds; on_activated tells the sessions apart. The boxed
    // shared_ptr belongs to the subscription and is deleted through release_ref.
    state_->activated = g_dbus_connection_signal_subscribe(bus, kPortalName, kShortcuts, "Activated", kPortalPath,
                                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &State::on_activated,
                                                           new std::shared_ptr<State>(state_), &State::release_ref);
    state_->start(accelerator);
  }

  ~PortalShortcut() override {
    // Set first, so a callback that is already queued returns without touching the hooks. Both
    // subscriptions hold an owner of the state, so they must be dropped for it to be freed.
    state_->closed = true;
    state_->close_session();
    state_->drop_response_subscription();
    g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->activated);
  }

  ShortcutStatus status() const override { return state_->status; }

  void rebind(const Accelerator& accelerator) override {
    // Closing clears the session path, so presses of the old key stop counting at once. The
    // pending status is then reported from inside this call, whereas the constructor reports
    // nothing and leaves it to status().
    state_->close_session();
    state_->start(accelerator);
    state_->notify();
  }

 private:
  struct State {
    GObjectPtr<GDBusConnection> bus;
    ShortcutHooks hooks;
    ShortcutStatus status;
    Accelerator wanted;
    std::string session;  // the session's object path, once created
    guint response = 0;   // the subscription to the pending request's Response
    guint activated = 0;
    // Raised by each start(). After one rebind it is 2, and an answer that still carries 1 is
    // dropped.
    unsigned generation = 0;  // a rebind makes the answers of earlier requests stale
    bool closed = false;

    static void release_ref(gpointer owner) { delete static_cast<std::shared_ptr<State>*>(owner); }
    static State* from(gpointer owner) { return static_cast<std::shared_ptr<State>*>(owner)->get(); }

    void notify() {
      if (!closed && hooks.on_status) hooks.on_status(status);
    }

    void fail(std::string detail) {
      status.state = ShortcutState::Unavailable;
      status.detail = std::move(detail);
      notify();
    }

    void drop_response_subscription() {
      // Zero means no subscription, so this may be called at any stage, also twice in a row.
      if (response) g_dbus_connection_signal_unsubscribe(bus.get(), response);
      response = 0;
    }

    void close_session() {
      if (session.empty()) return;
      // Sent without a callback: the reply is not awaited, and the destructor need not block.
      g_dbus_connection_call(bus.get(), kPortalName, session.c_str(), kSession, "Close", nullptr, nullptr,
                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
      session.clear();
    }

    // The step that takes a request's answer, tied to the binding it belongs to.
    using Step = void (State::*)(guint32 code, GVariant* results);
    // Owned by the Response subscription and freed through release_pending. The generation is
    // copied at subscription time, to be compared when the answer arrives.
    struct Pending {
      std::shared_ptr<State> state;
      Step step;
      unsigned generation;
    };

    void start(const Accelerator& accelerator) {
      // Kept because the trigger is needed only in on_session_created, after this call has
      // returned.
      wanted = accelerator;
      ++generation;
      status.state = ShortcutState::Pending;
      status.accelerator = accelerator_text(accelerator);
      status.detail.clear();
      const std::string token = new_token();
      subscribe(token, &State::on_session_created);
      GVariantBuilder options;
      g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
      g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(new_token().c_str()));
      call("CreateSession", g_variant_new("(a{sv})", &options));
    }

    void subscribe(const std::string& token, Step step) {
      // One request is awaited at a time, so a rebind in the middle of a binding replaces the
      // earlier subscription here.
      drop_response_subscription();
      response = g_dbus_connection_signal_subscribe(
          bus.get(), kPortalName, kRequest, "Response", request_path(bus.get(), token).c_str(), nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE, &State::on_response_signal, new Pending{owner_of_this(), step, generation},
          &State::release_pending);
    }

    std::weak_ptr<State> self;
    std::shared_ptr<State> owner_of_this() { return self.lock(); }
    static void release_pending(gpointer p) { delete static_cast<Pending*>(p); }

    static void on_response_signal(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer data) {
      auto* pending = static_cast<Pending*>(data);
      State* state = pending->state.get();
      if (state->closed || pending->generation != state->generation) return;
      // g_variant_get requires a matching type, so a signal of another shape is ignored before
      // unpacking.
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
      guint32 code = 0;
      GVariant* results = nullptr;
      g_variant_get(parameters, "(u@a{sv})", &code, &results);
      // Copied out because the next call gives up the subscription that owns it. Dropping comes
      // before the step, since the step may store a new subscription in the same field.
      const Step step = pending->step;
      state->drop_response_subscription();  // frees `pending`
      (state->*step)(code, results);
      g_variant_unref(results);
    }

    // A portal call; a call the portal refuses outright (no such interface,
    // a bad argument) ends as "unavailable".
    void call(const char* method, GVariant* parameters) {
      struct Call {
        std::shared_ptr<State> state;
        unsigned generation;
      };
      g_dbus_connection_call(
          bus.get(), kPortalName, kPortalPath, kShortcuts, method, parameters, G_VARIANT_TYPE("(o)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Call> c(static_cast<Call*>(data));
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // A reply only says that the request was accepted. The outcome comes with the Response
            // signal, so there is nothing to do here.
            if (reply) {
              g_variant_unref(reply);
              return;
            }
            const std::string message = error->message;
            g_error_free(error);
            State* state = c->state.get();
            if (state->closed || c->generation != state->generation) return;
            // A refused call leaves no request to wait for, so its subscription goes too.
            state->drop_response_subscription();
            state->fail("the desktop portal refused the shortcut: " + message);
          },
          new Call{owner_of_this(), generation});
    }

    void on_session_created(guint32 code, GVariant* results) {
      const char* handle = nullptr;
      // The lookup matches the type as well as the key, so a handle that is not a string counts as
      // missing. The handle points into the results, which the caller releases after this step.
      if (code != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle))
        return fail("the desktop portal opened no shortcut session");
      session = handle;
      const std::string token = new_token();
      subscribe(token, &State::on_bound);
      GVariantBuilder shortcut;
      g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string("显示/隐藏 Vellumbird 窗口"));
      g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger",
                            g_variant_new_string(portal_trigger(wanted).c_str()));
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
      g_variant_builder_add(&list, "(sa{sv})", kShortcutId, &shortcut);
      GVariantBuilder options;
      g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
      call("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", handle, &list, "", &options));
    }

    void on_bound(guint32 code, GVariant* results) {
      if (code != 0) return fail("the desktop did not grant the shortcut");
      // Null when the key is missing or has another type, which then ends as no key bound.
      GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
      bool bound = false;
      if (shortcuts) {
        GVariantIter iter;
        g_variant_iter_init(&iter, shortcuts);
        const char* id = nullptr;
        GVariant* properties = nullptr;
        // The id is borrowed from the list, but each properties value is a new reference that the
        // loop must release.
        while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
          if (g_strcmp0(id, kShortcutId) == 0) {
            bound = true;
            const char* trigger = nullptr;
            // A missing or empty description keeps the text of the requested accelerator that
            // start() stored.
            if (g_variant_lookup(properties, "trigger_description", "&s", &trigger) && trigger && *trigger)
              status.accelerator = trigger;
          }
          g_variant_unref(properties);
        }
        g_variant_unref(shortcuts);
      }
      // An answer with code 0 may still leave our id out of the list, so success needs both.
      if (!bound) return fail("the desktop bound no key to the shortcut");
      status.state = ShortcutState::Active;
      status.detail.clear();
      notify();
    }

    static void on_activated(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                             gpointer owner) {
      State* state = from(owner);
      // An empty session means none is open yet or a rebind has just closed it, so no press can
      // belong to us.
      if (state->closed || state->session.empty() || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")))
        return;
      const char* session = nullptr;
      const char* id = nullptr;
      g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
      if (state->session == session && g_strcmp0(id, kShortcutId) == 0 && state->hooks.on_press)
        state->hooks.on_press();
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<GlobalShortcut> bind_portal_shortcut(GDBusConnection* bus, const Accelerator& accelerator,
                                                     ShortcutHooks hooks) {
  return std::make_unique<PortalShortcut>(bus, accelerator, std::move(hooks));
}

bool portal_has_global_shortcuts(GDBusConnection* bus, int timeout_ms) {
  GError* error = nullptr;
  // Blocks the calling thread until the reply or the timeout. The version number itself is not
  // examined: a reply of the right type is enough, and an error or a timeout counts as no.
  GVariant* reply = g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", kShortcuts, "version"), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace vellumbird
