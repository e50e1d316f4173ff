#include "core/profiles/KeyringUnlockWatcher.h"

#include <string_view>
#include <utility>

#include <gio/gio.h>

namespace orvane {

struct KeyringUnlockWatcher::State {
    std::function<void()> onUnlocked;
    GCancellable* cancellable = g_cancellable_new();
    GDBusConnection* bus = nullptr;
    guint propertiesSubscription = 0;
    guint collectionSubscription = 0;
    guint serviceSubscription = 0;
    guint ownerSubscription = 0;
    guint settleTimer = 0;
    guint retryTimer = 0;

    void unsubscribe()
    {
        for (guint* timer : {&settleTimer, &retryTimer}) {
            if (*timer != 0) {
                g_source_remove(std::exchange(*timer, 0));
            }
        }
        if (bus != nullptr) {
            for (guint subscription : {propertiesSubscription, collectionSubscription,
                                       serviceSubscription, ownerSubscription}) {
                g_dbus_connection_signal_unsubscribe(bus, subscription);
            }
            g_object_unref(std::exchange(bus, nullptr));
        }
    }

    ~State()
    {
        unsubscribe();
        g_object_unref(cancellable);
    }
};

namespace {

using State = KeyringUnlockWatcher::State;

constexpr const char* secretServiceName = "org.freedesktop.secrets";
constexpr const char* collectionInterface = "org.freedesktop.Secret.Collection";

constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";

// Signals of one unlock come in a burst (one per item): told once, when it has passed.
constexpr guint retryMilliseconds = 150;

gboolean retry(gpointer data)
{
    auto& state = *static_cast<State*>(data);
    state.retryTimer = 0;
    state.onUnlocked();
    return G_SOURCE_REMOVE;
}

// Any signal of a collection or of the service may follow an unlock: a daemon started again
// unlocks its collection with ItemChanged and CollectionChanged, not PropertiesChanged(Locked).
// The listener checks the lock state itself, so a signal that meant something else costs one
// look.
void collectionSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant*, gpointer data)
{
    auto& state = *static_cast<State*>(data);
    if (state.retryTimer == 0) {
        state.retryTimer = g_timeout_add(retryMilliseconds, retry, &state);
    }
}

constexpr guint settleMilliseconds = 1000;

gboolean settled(gpointer data)
{
    auto& state = *static_cast<State*>(data);
    state.settleTimer = 0;
    state.onUnlocked();
    return G_SOURCE_REMOVE;
}

// NameOwnerChanged (s name, s old owner, s new owner) of the Secret Service's name.
void ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant* parameters, gpointer data)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
        return;
    }
    const gchar* name = nullptr;
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &newOwner);
    if (std::string_view(name) != secretServiceName || newOwner == nullptr || *newOwner == '\0') {
        return;
    }
    auto& state = *static_cast<State*>(data);
    state.onUnlocked();
    // A daemon that has just taken the name may still be reading its keyrings: told once more
    // when it has had a moment.
    if (state.settleTimer == 0) {
        state.settleTimer = g_timeout_add(settleMilliseconds, settled, &state);
    }
}

void listen(State& state, GDBusConnection* bus)
{
    state.bus = bus;
    // Any sender: the collection's owner changes with every daemon started.
    state.propertiesSubscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", nullptr,
        collectionInterface, G_DBUS_SIGNAL_FLAGS_NONE, collectionSignal, &state, nullptr);
    state.collectionSubscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, collectionInterface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        collectionSignal, &state, nullptr);
    state.serviceSubscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, serviceInterface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        collectionSignal, &state, nullptr);
    state.ownerSubscription = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", secretServiceName, G_DBUS_SIGNAL_FLAGS_NONE, ownerChanged, &state,
        nullptr);
}

// Owns a reference to the state while the bus is being reached, so a watcher gone meanwhile
// (its cancellable cancelled) leaves nothing dangling.
struct Reaching {
    std::shared_ptr<State> state;
};

void reached(GObject*, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Reaching> reaching(static_cast<Reaching*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (error != nullptr) {
        g_error_free(error);
        return;
    }
    if (g_cancellable_is_cancelled(reaching->state->cancellable) != FALSE) {
        g_object_unref(bus);
        return;
    }
    listen(*reaching->state, bus);
}

} // namespace

KeyringUnlockWatcher::KeyringUnlockWatcher(std::function<void()> onUnlocked)
    : m_state(std::make_shared<State>())
{
    m_state->onUnlocked = std::move(onUnlocked);
    g_bus_get(G_BUS_TYPE_SESSION, m_state->cancellable, reached, new Reaching{m_state});
}

KeyringUnlockWatcher::~KeyringUnlockWatcher()
{
    g_cancellable_cancel(m_state->cancellable);
    // The state unsubscribes as it goes; one still reaching the bus goes when that ends.
    m_state->unsubscribe();
}

bool KeyringUnlockWatcher::isListening() const
{
    return m_state->bus != nullptr;
}

} // namespace orvane
