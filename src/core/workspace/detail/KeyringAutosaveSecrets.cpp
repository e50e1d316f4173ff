/*
 * Keeps autosaved field values as libsecret passwords, each identified by a service, an account
 * built from snapshot and field, and the snapshot on its own. Storing or removing one value first
 * looks in the map of last known states and skips the keyring call when that state already
 * matches. The map takes a new state only after the keyring call succeeds, and a failure erases
 * the entry so that the next attempt asks the keyring again. Loading neither consults nor updates
 * the map. Failed stores and removals throw an Error with a stable status.
 */
#include "core/workspace/detail/KeyringAutosaveSecrets.h"

#include "core/common/Error.h"

#include <libsecret/secret.h>

#include <memory>

namespace orvane::workspace::detail {

namespace {

// Stable codes per failure kind; the GError text may name paths and is not shown.
constexpr int storeFailed = -1;
constexpr int removeFailed = -2;

const SecretSchema* schema()
{
    // Static, because callers get its address. The entry with a null name ends the attribute list,
    // and the flag makes searches go by the attributes without comparing the schema name.
    static const SecretSchema value = {"org.orvane.Desk.AutosaveValue",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"snapshot", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &value;
}

// unique_ptr runs this only for a non-null pointer, so a call that set no GError frees nothing.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorFree>;

[[noreturn]] void fail(int status)
{
    throw Error(std::string(KeyringAutosaveSecrets::errorDomain), status,
                "Keyring operation failed with status " + std::to_string(status) + ".");
}

// Snapshot "s1" and field "f2" give "s1.f2". The same string is the keyring's account attribute
// and the key in m_written, and removeAll relies on the dot to find a snapshot's entries.
std::string account(std::string_view snapshotID, std::string_view fieldID)
{
    std::string result(snapshotID);
    result += '.';
    result += fieldID;
    return result;
}

} // namespace

void KeyringAutosaveSecrets::store(std::string_view snapshotID, std::string_view fieldID,
                                   std::string_view value)
{
    const std::string key = account(snapshotID, fieldID);
    // A remembered removal holds no value and compares unequal to every string, even an empty one,
    // so storing after a removal reaches the keyring.
    if (const auto found = m_written.find(key);
        found != m_written.end() && found->second == value) {
        return;
    }
    // A string_view need not end in a zero byte, while libsecret takes C strings, hence the
    // copies.
    const std::string serviceName(service);
    const std::string snapshot(snapshotID);
    const std::string secret(value);
    GError* rawError = nullptr;
    // The attributes are name and value pairs closed by a null pointer; leaving that out would
    // make libsecret read past the arguments. The call blocks until the keyring has answered.
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, "Orvane Desk autosave value", secret.c_str(), nullptr,
        &rawError, "service", serviceName.c_str(), "account", key.c_str(), "snapshot",
        snapshot.c_str(), nullptr);
    const ErrorPointer error(rawError);
    if (!stored || error) {
        // After a failure the old entry no longer proves what the keyring holds. It must go before
        // fail throws.
        m_written.erase(key);
        fail(storeFailed);
    }
    m_written[key] = secret;
}

std::optional<std::string> KeyringAutosaveSecrets::load(std::string_view snapshotID,
                                                        std::string_view fieldID) const
{
    const std::string key = account(snapshotID, fieldID);
    const std::string serviceName(service);
    const std::string snapshot(snapshotID);
    GError* rawError = nullptr;
    gchar* secret =
        secret_password_lookup_sync(schema(), nullptr, &rawError, "service", serviceName.c_str(),
                                    "account", key.c_str(), "snapshot", snapshot.c_str(), nullptr);
    const ErrorPointer error(rawError);
    // Null stands for a missing item as well as a failed lookup, and both come back as none.
    if (secret == nullptr) {
        return std::nullopt;
    }
    // Copied first, because the buffer belongs to libsecret and has to be released with its own
    // function.
    std::string result(secret);
    secret_password_free(secret);
    if (!g_utf8_validate(result.data(), static_cast<gssize>(result.size()), nullptr)) {
        return std::nullopt;
    }
    return result;
}

void KeyringAutosaveSecrets::remove(std::string_view snapshotID, std::string_view fieldID)
{
    const std::string key = account(snapshotID, fieldID);
    // Only a remembered removal is skipped. An account this object has not touched still goes to
    // the keyring, which may hold an item from an earlier run.
    if (const auto found = m_written.find(key);
        found != m_written.end() && !found->second.has_value()) {
        return;
    }
    const std::string serviceName(service);
    const std::string snapshot(snapshotID);
    GError* rawError = nullptr;
    // The result is left unused because it is also false when no item matched. Only the GError
    // marks a failure, so removing an absent item succeeds and is remembered.
    secret_password_clear_sync(schema(), nullptr, &rawError, "service", serviceName.c_str(),
                               "account", key.c_str(), "snapshot", snapshot.c_str(), nullptr);
    const ErrorPointer error(rawError);
    if (error) {
        m_written.erase(key);
        fail(removeFailed);
    }
    m_written[key] = std::nullopt;
}

void KeyringAutosaveSecrets::removeAll(std::string_view snapshotID)
{
    const std::string serviceName(service);
    const std::string snapshot(snapshotID);
    GError* rawError = nullptr;
    // Without the account attribute the search covers the snapshot's items for all fields,
    // including those m_written has no entry for.
    secret_password_clear_sync(schema(), nullptr, &rawError, "service", serviceName.c_str(),
                               "snapshot", snapshot.c_str(), nullptr);
    const ErrorPointer error(rawError);
    // Runs before the error check, since after a failed clear it is unknown which items remain.
    // The test for the dot keeps similar names apart: clearing "s1" drops "s1.a" but keeps
    // "s10.a".
    std::erase_if(m_written, [&snapshot](const auto& entry) {
        return entry.first.size() > snapshot.size() &&
               entry.first.compare(0, snapshot.size(), snapshot) == 0 &&
               entry.first[snapshot.size()] == '.';
    });
    if (error) {
        fail(removeFailed);
    }
}

} // namespace orvane::workspace::detail
