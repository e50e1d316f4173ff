#include "core/profiles/KeychainProfileValueStore.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// The search that tells locked items apart is in the part of the API libsecret marks as open to
// change; it has stayed as it is since libsecret 0.7.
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
        // libsecret reports a dismissed unlock prompt as a plain failure.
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

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct ServiceDeleter {
    void operator()(SecretService* service) const { g_object_unref(service); }
};

struct PathsDeleter {
    void operator()(gchar** paths) const { g_strfreev(paths); }
};
using Paths = std::unique_ptr<gchar*, PathsDeleter>;

// Whether the keyring holds an item for the attributes that it would not give: a locked
// collection, or an unlock that was refused or never answered. libsecret's lookup reads such an
// item as no value, without an error, which would pass for "nothing saved". The service is asked
// afresh (its search splits unlocked from locked items), since the lock state libsecret keeps
// for an item it has seen before is not told when the keyring locks.
bool holdsUnreadableItem(const SecretSchema& schema, const char* service, const char* account,
                         std::chrono::milliseconds timeout)
{
    const Deadline deadline(timeout);
    GError* rawError = nullptr;
    const std::unique_ptr<SecretService, ServiceDeleter> secretService(
        secret_service_get_sync(SECRET_SERVICE_NONE, deadline.cancellable(), &rawError));
    ErrorHandle error(rawError);
    if (error || !secretService) {
        return true;
    }
    const std::unique_ptr<GHashTable, HashTableDeleter> attributes(
        secret_attributes_build(&schema, "service", service, "account", account, nullptr));
    rawError = nullptr;
    gchar** rawUnlocked = nullptr;
    gchar** rawLocked = nullptr;
    const gboolean searched = secret_service_search_for_dbus_paths_sync(
        secretService.get(), &schema, attributes.get(), deadline.cancellable(), &rawUnlocked,
        &rawLocked, &rawError);
    const Paths unlocked(rawUnlocked);
    const Paths locked(rawLocked);
    error.reset(rawError);
    if (searched == FALSE || error) {
        return true;
    }
    return locked && locked.get()[0] != nullptr;
}

bool isUtf8(std::string_view bytes)
{
    return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) != FALSE;
}

} // namespace

KeychainProfileValueStore::KeychainProfileValueStore()
    : KeychainProfileValueStore(std::string(defaultService), defaultTimeout)
{
}

KeychainProfileValueStore::KeychainProfileValueStore(std::string service,
                                                     std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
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

void KeychainProfileValueStore::save(std::string_view value, std::string_view profileID,
                                     std::string_view fieldID)
{
    if (!isUtf8(value)) {
        throw keychainError(static_cast<int>(KeyringStatus::invalidValue));
    }
    const std::string account = accountKey(profileID, fieldID);
    const SecretValueHandle secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), textContentType));

    GError* rawError = nullptr;
    gboolean stored = FALSE;
    {
        const Deadline deadline(m_timeout);
        // Storing with the same attributes replaces the item, so a pair never has two.
        stored = secret_password_store_binary_sync(&profileValueSchema(), SECRET_COLLECTION_DEFAULT,
                                                   itemLabel, secret.get(), deadline.cancellable(),
                                                   &rawError, "service", m_service.c_str(),
                                                   "account", account.c_str(), nullptr);
    }
    const ErrorHandle error(rawError);
    if (stored == FALSE || error) {
        throw keychainError(static_cast<int>(statusFor(error.get())));
    }
}

std::optional<std::string> KeychainProfileValueStore::load(std::string_view profileID,
                                                           std::string_view fieldID) const
{
    return lookup(profileID, fieldID).value;
}

SecureProfileValueStoring::Lookup KeychainProfileValueStore::lookup(std::string_view profileID,
                                                                    std::string_view fieldID) const
{
    const std::string account = accountKey(profileID, fieldID);
    GError* rawError = nullptr;
    SecretValue* rawValue = nullptr;
    {
        const Deadline deadline(m_timeout);
        rawValue = secret_password_lookup_binary_sync(&profileValueSchema(), deadline.cancellable(),
                                                      &rawError, "service", m_service.c_str(),
                                                      "account", account.c_str(), nullptr);
    }
    const ErrorHandle error(rawError);
    const SecretValueHandle secret(rawValue);
    if (error) {
        return {std::nullopt, true};
    }
    if (!secret) {
        // No value is a failure when the item is there but locked away.
        return {std::nullopt, holdsUnreadableItem(profileValueSchema(), m_service.c_str(),
                                                  account.c_str(), m_timeout)};
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret.get(), &length);
    const std::string_view text(bytes == nullptr ? "" : bytes, bytes == nullptr ? 0 : length);
    if (!isUtf8(text)) {
        return {};
    }
    return {std::string(text), false};
}

void KeychainProfileValueStore::deleteValue(std::string_view profileID, std::string_view fieldID)
{
    const std::string account = accountKey(profileID, fieldID);
    GError* rawError = nullptr;
    {
        const Deadline deadline(m_timeout);
        secret_password_clear_sync(&profileValueSchema(), deadline.cancellable(), &rawError,
                                   "service", m_service.c_str(), "account", account.c_str(),
                                   nullptr);
    }
    // An item that cannot be deleted stays; the caller is not told.
    const ErrorHandle error(rawError);
}

} // namespace orvane
