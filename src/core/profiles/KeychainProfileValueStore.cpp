#include "core/profiles/KeychainProfileValueStore.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// The calls by D-Bus path (the search that tells locked items apart, storing without an unlock)
// are in the part of the API libsecret marks as open to change; they have stayed as they are
// since libsecret 0.7.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "core/common/Text.h"

namespace orvane {

namespace {

constexpr const char* itemLabel = "Orvane Desk profile value";
constexpr const char* textContentType = "text/plain";

const SecretSchema& profileValueSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.orvane.OrvaneAIForms.ProfileValue";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, ErrorDeleter>;

struct SecretValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValueHandle = std::unique_ptr<SecretValue, SecretValueDeleter>;

struct ObjectDeleter {
    void operator()(GCancellable* object) const { g_object_unref(object); }
};

// Cancels the keyring call running on this thread once the timeout passes, so that a Secret
// Service that never answers cannot hang the window. Each call has its own.
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds timeout)
        : m_cancellable(g_cancellable_new()), m_watchdog([this, timeout] {
              std::unique_lock lock(m_mutex);
              if (!m_finished.wait_for(lock, timeout, [this] { return m_done; })) {
                  g_cancellable_cancel(m_cancellable.get());
              }
          })
    {
    }

    ~Deadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        m_watchdog.join();
    }

    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return m_cancellable.get(); }

  private:
    std::unique_ptr<GCancellable, ObjectDeleter> m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watchdog;
};

KeyringStatus statusFor(const GError* error)
{
    if (error == nullptr) {
        // A refusal that came without an error.
        return KeyringStatus::interactionNotAllowed;
    }
    if (error->domain == G_IO_ERROR) {
        return error->code == G_IO_ERROR_CANCELLED || error->code == G_IO_ERROR_TIMED_OUT
                   ? KeyringStatus::timedOut
                   : KeyringStatus::notAvailable;
    }
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_NO_REPLY:
            return KeyringStatus::timedOut;
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            return KeyringStatus::interactionNotAllowed;
        case G_DBUS_ERROR_FAILED:
        case G_DBUS_ERROR_INVALID_ARGS:
            return KeyringStatus::internalFailure;
        default:
            // No provider, no server, a spawn failure, or a keyring daemon without a usable
            // default collection.
            return KeyringStatus::notAvailable;
        }
    }
    if (error->domain == SECRET_ERROR) {
        return error->code == SECRET_ERROR_IS_LOCKED ? KeyringStatus::interactionNotAllowed
                                                     : KeyringStatus::internalFailure;
    }
    return KeyringStatus::internalFailure;
}

// How long the Secret Service has been silent, shared by every store of the process.
class ServiceSilence {
  public:
    // Whether a call made now is to fail at once instead of waiting for its deadline again.
    bool holds(std::chrono::milliseconds quietTime) const
    {
        const std::lock_guard lock(m_mutex);
        if (m_unansweredInARow == 0) {
            return false;
        }
        const int doublings = std::min(m_unansweredInARow - 1, maximumDoublings);
        return std::chrono::steady_clock::now() < m_lastUnanswered + quietTime * (1 << doublings);
    }

    // A failed call: silent if it timed out, answered otherwise.
    KeyringStatus note(KeyringStatus status)
    {
        const std::lock_guard lock(m_mutex);
        if (status != KeyringStatus::timedOut) {
            m_unansweredInARow = 0;
        } else {
            m_unansweredInARow = std::min(m_unansweredInARow + 1, maximumDoublings + 1);
            m_lastUnanswered = std::chrono::steady_clock::now();
        }
        return status;
    }

    void noteAnswered()
    {
        const std::lock_guard lock(m_mutex);
        m_unansweredInARow = 0;
    }

  private:
    static constexpr int maximumDoublings = 5;
    mutable std::mutex m_mutex;
    int m_unansweredInARow = 0;
    std::chrono::steady_clock::time_point m_lastUnanswered;
};

ServiceSilence& serviceSilence()
{
    static ServiceSilence silence;
    return silence;
}

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTable = std::unique_ptr<GHashTable, HashTableDeleter>;

struct ServiceDeleter {
    void operator()(SecretService* service) const { g_object_unref(service); }
};
using Service = std::unique_ptr<SecretService, ServiceDeleter>;

struct PathsDeleter {
    void operator()(gchar** paths) const { g_strfreev(paths); }
};
using Paths = std::unique_ptr<gchar*, PathsDeleter>;

struct StringDeleter {
    void operator()(gchar* text) const { g_free(text); }
};

// The default collection by its alias, as libsecret names it.
constexpr const char* defaultCollectionPath = "/org/freedesktop/secrets/aliases/default";

// The service, or why it cannot be had.
struct Connection {
    Service service;
    KeyringStatus failure = KeyringStatus::internalFailure;
};

// A call that failed for want of a live connection: the keyring daemon the process first talked
// to is gone (killed and started again by D-Bus, or replaced), and with it the session that
// wraps secrets ("The session wrapping the secret does not exist") and the objects the
// connection knew. A locked collection and a silent service are answers, not such failures.
bool mayHaveOutlivedItsDaemon(const GError* error)
{
    if (error == nullptr) {
        return false;
    }
    const KeyringStatus status = statusFor(error);
    return status == KeyringStatus::notAvailable || status == KeyringStatus::internalFailure;
}

// Forgets the process's Secret Service connection, so the next call connects afresh to the
// daemon now on the bus. Every store shares that connection, so all of them recover at once.
void dropConnection(Service& service)
{
    service.reset();
    secret_service_disconnect();
}

Connection connect(SecretServiceFlags flags, GCancellable* cancellable)
{
    GError* rawError = nullptr;
    Service service(secret_service_get_sync(flags, cancellable, &rawError));
    const ErrorHandle error(rawError);
    if (error || !service) {
        return {nullptr, serviceSilence().note(statusFor(error.get()))};
    }
    return {std::move(service)};
}

bool isEmpty(const Paths& paths)
{
    return !paths || paths.get()[0] == nullptr;
}

bool isUtf8(std::string_view bytes)
{
    return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) != FALSE;
}

// What one search and read found, or the error that stopped it.
struct Answer {
    SecureProfileValueStoring::Lookup found;
    ErrorHandle error;
};

// Searches for the item first, which never prompts: libsecret's own lookup asks the keyring to
// unlock a locked item (see save), and answers a dismissed prompt with no value and no error.
Answer lookUp(SecretService* service, GHashTable* attributes, GCancellable* cancellable)
{
    GError* rawError = nullptr;
    gchar** rawUnlocked = nullptr;
    gchar** rawLocked = nullptr;
    // Without the schema's name: a locked collection read from disk (a keyring daemon started
    // after the item was stored) holds its attributes hashed, and gnome-keyring matches none of
    // its items against the name, so the item would pass for one never saved.
    const gboolean searched = secret_service_search_for_dbus_paths_sync(
        service, nullptr, attributes, cancellable, &rawUnlocked, &rawLocked, &rawError);
    const Paths unlocked(rawUnlocked);
    const Paths locked(rawLocked);
    Answer answer;
    answer.error.reset(rawError);
    if (searched == FALSE || answer.error) {
        if (!answer.error) {
            answer.error.reset(
                g_error_new_literal(SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "refused"));
        }
        return answer;
    }
    if (isEmpty(unlocked)) {
        answer.found = {std::nullopt, !isEmpty(locked)};
        return answer;
    }
    rawError = nullptr;
    const SecretValueHandle secret(secret_service_get_secret_for_dbus_path_sync(
        service, unlocked.get()[0], cancellable, &rawError));
    answer.error.reset(rawError);
    if (answer.error || !secret) {
        return answer;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret.get(), &length);
    const std::string_view text(bytes == nullptr ? "" : bytes, bytes == nullptr ? 0 : length);
    if (isUtf8(text)) {
        answer.found = {std::string(text), false};
    }
    return answer;
}

} // namespace

KeychainProfileValueStore::KeychainProfileValueStore()
    : KeychainProfileValueStore(std::string(defaultService), defaultTimeout)
{
}

KeychainProfileValueStore::KeychainProfileValueStore(std::string service,
                                                     std::chrono::milliseconds timeout,
                                                     std::chrono::milliseconds quietTime)
    : m_service(std::move(service)), m_timeout(timeout), m_quietTime(quietTime)
{
}

std::string KeychainProfileValueStore::accountKey(std::string_view profileID,
                                                  std::string_view fieldID)
{
    return Text::uppercased(profileID) + "." + std::string(fieldID);
}

Error KeychainProfileValueStore::keychainError(int status)
{
    return Error(std::string(errorDomain), status,
                 "Keyring operation failed with status " + std::to_string(status) + ".");
}

// The keyring is never asked to unlock: its prompt would hold the caller until it is answered,
// and libsecret cancelling a prompt at the deadline trips a GLib assertion. A locked collection
// refuses the item instead, and the caller keeps the value out of the file and says so.
void KeychainProfileValueStore::save(std::string_view value, std::string_view profileID,
                                     std::string_view fieldID)
{
    if (!isUtf8(value)) {
        throw keychainError(static_cast<int>(KeyringStatus::invalidValue));
    }
    if (serviceSilence().holds(m_quietTime)) {
        throw keychainError(static_cast<int>(KeyringStatus::timedOut));
    }
    const std::string account = accountKey(profileID, fieldID);
    const SecretValueHandle secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), textContentType));

    const Deadline deadline(m_timeout);
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    // The schema's name, as libsecret's own store writes it, so that an item stored either way
    // is replaced in place.
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", profileValueSchema().name);
    g_variant_builder_add(&attributes, "{ss}", "service", m_service.c_str());
    g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
    const HashTable properties(
        g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, [](gpointer variant) {
            g_variant_unref(static_cast<GVariant*>(variant));
        }));
    g_hash_table_insert(properties.get(), const_cast<gchar*>("org.freedesktop.Secret.Item.Label"),
                        g_variant_ref_sink(g_variant_new_string(itemLabel)));
    g_hash_table_insert(properties.get(),
                        const_cast<gchar*>("org.freedesktop.Secret.Item.Attributes"),
                        g_variant_ref_sink(g_variant_builder_end(&attributes)));

    ErrorHandle error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection connection = connect(SECRET_SERVICE_NONE, deadline.cancellable());
        Service& service = connection.service;
        if (!service) {
            throw keychainError(static_cast<int>(connection.failure));
        }
        GError* rawError = nullptr;
        // Replacing the item with the same attributes keeps one item per pair.
        const std::unique_ptr<gchar, StringDeleter> path(secret_service_create_item_dbus_path_sync(
            service.get(), defaultCollectionPath, properties.get(), secret.get(),
            SECRET_ITEM_CREATE_REPLACE, deadline.cancellable(), &rawError));
        error.reset(rawError);
        if (path && !error) {
            break;
        }
        if (!error) {
            // A refusal that came without an error.
            error.reset(g_error_new_literal(SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "refused"));
        }
        if (attempt > 0 || !mayHaveOutlivedItsDaemon(error.get())) {
            break;
        }
        dropConnection(service);
    }
    if (error) {
        throw keychainError(static_cast<int>(serviceSilence().note(statusFor(error.get()))));
    }
    serviceSilence().noteAnswered();
}

std::optional<std::string> KeychainProfileValueStore::load(std::string_view profileID,
                                                           std::string_view fieldID) const
{
    return lookup(profileID, fieldID).value;
}

// A connection that outlived its keyring daemon is dropped and the lookup asked once more.
SecureProfileValueStoring::Lookup KeychainProfileValueStore::lookup(std::string_view profileID,
                                                                    std::string_view fieldID) const
{
    if (serviceSilence().holds(m_quietTime)) {
        return {std::nullopt, true};
    }
    const std::string account = accountKey(profileID, fieldID);
    const Deadline deadline(m_timeout);
    const HashTable attributes(secret_attributes_build(
        &profileValueSchema(), "service", m_service.c_str(), "account", account.c_str(), nullptr));
    for (int attempt = 0;; ++attempt) {
        Connection connection = connect(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable());
        Service& service = connection.service;
        if (!service) {
            return {std::nullopt, true};
        }
        Answer answer = lookUp(service.get(), attributes.get(), deadline.cancellable());
        if (!answer.error) {
            serviceSilence().noteAnswered();
            return std::move(answer.found);
        }
        if (attempt > 0 || !mayHaveOutlivedItsDaemon(answer.error.get())) {
            serviceSilence().note(statusFor(answer.error.get()));
            return {std::nullopt, true};
        }
        dropConnection(service);
    }
}

bool KeychainProfileValueStore::deleteValue(std::string_view profileID, std::string_view fieldID)
{
    if (serviceSilence().holds(m_quietTime)) {
        return false;
    }
    const std::string account = accountKey(profileID, fieldID);
    GError* rawError = nullptr;
    {
        const Deadline deadline(m_timeout);
        secret_password_clear_sync(&profileValueSchema(), deadline.cancellable(), &rawError,
                                   "service", m_service.c_str(), "account", account.c_str(),
                                   nullptr);
    }
    const ErrorHandle error(rawError);
    if (error) {
        serviceSilence().note(statusFor(error.get()));
        return false;
    }
    serviceSilence().noteAnswered();
    return true;
}

} // namespace orvane
